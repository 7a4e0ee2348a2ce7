// A piece of page script for benchmarks run in the program's page: it ticks a task of its own all
// along, to see how long the page's thread stays busy in one go (a close request of the window
// waits that long). `stopTicks()` ends the ticking and gives the longest stretch, in ms.
export const BUSY_TICKS = `
  let last = performance.now(), longest = 0, ticking = true;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (ticking) channel.port2.postMessage(null);
  };
  channel.port2.postMessage(null);
  const stopTicks = () => {
    ticking = false;
    return Math.max(longest, performance.now() - last);
  };
`;
