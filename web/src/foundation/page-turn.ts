// Long work on the page's thread gives the page's other work a turn now and then, such as a close
// request of the window.

/** Resolves in a task of its own, unlike a promise reaction, which runs before any other task. */
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
}
