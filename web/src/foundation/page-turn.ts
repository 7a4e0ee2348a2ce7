// Long work on the page's thread gives the page's other work a turn now and then, such as a close
// request of the window.

/**
 * About how much text work goes between two turns. A turn costs the web view a round of its message
 * ports, so work on a report of real size gets none.
 */
export const BYTES_BETWEEN_TURNS = 1024 * 1024;

/** Resolves in a task of its own, unlike a promise reaction, which runs before any other task. */
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
}
