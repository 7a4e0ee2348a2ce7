// How tall a block of lines will be before it is laid out, so that its stand-in keeps the scroll bar
// true (line-blocks.ts). A line is one line of text tall unless a value in a column that wraps takes
// more; how much more each such value takes is read from the column's sizer (column-sizer.tsx), where
// it is laid out at the column's width.
import { createEffect, createSignal, on, onCleanup, onMount } from "solid-js";

export interface WrappingColumn<T> {
  key: (row: T) => unknown;
  /** One row of each key, in the order of the sizer's values. */
  rows: () => readonly T[];
  /** The sizer's list of values, once made. */
  list: () => HTMLElement | undefined;
}

type Extras = ReadonlyMap<unknown, number>[];

// Heights come in whole lines; what is left below half a pixel is rounding.
const EPSILON = 0.5;

/** How much taller than one line of text each value of the column is, for the values that wrap. */
function extraHeights<T>(column: WrappingColumn<T>): Map<unknown, number> {
  const extras = new Map<unknown, number>();
  const list = column.list();
  if (list === undefined) return extras;
  const lineHeight = parseFloat(getComputedStyle(list).lineHeight);
  const rows = column.rows();
  for (let index = 0; index < list.children.length && index < rows.length; index++) {
    const extra = list.children[index].getBoundingClientRect().height - lineHeight;
    if (extra > EPSILON) extras.set(column.key(rows[index]), extra);
  }
  return extras;
}

const sameMap = (a: ReadonlyMap<unknown, number>, b: ReadonlyMap<unknown, number>) =>
  a.size === b.size && [...a].every(([key, extra]) => b.get(key) === extra);
const sameExtras = (a: Extras, b: Extras) => a.every((map, index) => sameMap(map, b[index]));

/** The lines' heights beyond one line of text: for each line the most that one of its values adds. */
function extraOf<T>(rows: readonly T[], columns: readonly WrappingColumn<T>[], extras: Extras): number {
  if (extras.every((map) => map.size === 0)) return 0;
  let sum = 0;
  for (const row of rows) sum += Math.max(0, ...columns.map((column, index) => extras[index].get(column.key(row)) ?? 0));
  return sum;
}

/**
 * The height that a block of rows will take once laid out, or undefined until it can be told: the
 * first block, laid out from the start, gives the height of a line of one line of text. The sizers
 * are read again after each change of the lines, before they are painted, and whenever a column's
 * width changes (the window's size, the language). Called in the scope of the table, whose first
 * block `firstBlock` gives while it has lines.
 */
export function createLineHeights<T>(
  columns: readonly WrappingColumn<T>[],
  firstBlock: () => { element: HTMLTableSectionElement; rows: readonly T[] } | undefined,
): (rows: readonly T[]) => number | undefined {
  const [oneLine, setOneLine] = createSignal<number>();
  const [extras, setExtras] = createSignal<Extras>(columns.map(() => new Map()), { equals: sameExtras });
  const measure = () => {
    const measured = columns.map(extraHeights);
    setExtras(measured);
    const first = firstBlock();
    if (oneLine() !== undefined || first === undefined) return;
    const height = first.element.getBoundingClientRect().height - extraOf(first.rows, columns, measured);
    if (height > 0) setOneLine(height / first.rows.length);
  };
  createEffect(on(firstBlock, measure));
  onMount(() => {
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    for (const column of columns) {
      const list = column.list();
      if (list !== undefined) observer.observe(list);
    }
    onCleanup(() => observer.disconnect());
  });
  return (rows) => {
    const line = oneLine();
    return line === undefined ? undefined : rows.length * line + extraOf(rows, columns, extras());
  };
}
