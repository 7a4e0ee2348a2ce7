// A long table shown block by block. Every line stays in the document, but a block of lines that has
// not yet come near the view is closed: hidden, so the web view neither styles nor lays it out, with a
// stand-in of its height (the page stylesheet's rule for `tbody[data-stand-in]`) that keeps the scroll
// bar true. A block opens, once and for good, as its stand-in scrolls near.
import { onCleanup } from "solid-js";

/** Lines per block: a screen or two, so that entering the view lays out little more than it shows. */
export const LINES_PER_BLOCK = 50;

/** The items in consecutive blocks of `size`, the last one shorter when they do not divide evenly. */
export function blocksOf<T>(items: readonly T[], size = LINES_PER_BLOCK): T[][] {
  const blocks: T[][] = [];
  for (let start = 0; start < items.length; start += size) blocks.push(items.slice(start, start + size));
  return blocks;
}

/** Calls `open` the first time the element comes near the view; called in the scope of the element's owner. */
export type WatchBlock = (element: Element, open: () => void) => void;

/**
 * Watches closed blocks inside the scrolling box that `box` gives, and opens each one when it comes
 * within one box height of the view. Where the web view has no IntersectionObserver, blocks open at once.
 * Called in the scope of the table that owns the box; its disposal stops the watching.
 */
export function createBlockWatch(box: () => Element | undefined): WatchBlock {
  if (typeof IntersectionObserver === "undefined") return (_element, open) => open();
  const opens = new Map<Element, () => void>();
  let observer: IntersectionObserver | undefined;
  const observe = () =>
    (observer ??= new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          observer!.unobserve(entry.target);
          opens.get(entry.target)?.();
          opens.delete(entry.target);
        }
      },
      { root: box(), rootMargin: "100% 0px" },
    ));
  onCleanup(() => observer?.disconnect());
  return (element, open) => {
    opens.set(element, open);
    observe().observe(element);
    onCleanup(() => {
      opens.delete(element);
      observer?.unobserve(element);
    });
  };
}
