// A long table lays out only the lines near its view (line-blocks.ts), yet takes the column widths
// that all its lines would ask for: each heading cell holds, out of sight, every value its column
// shows in the range, each as wide as in a cell of its own. The web view's table layout then sees
// the widest and the least breakable of them whichever lines are laid out, and a line that comes
// into view changes no width. The values lie in a shadow tree, so they are not the heading's text.
import { insert } from "solid-js/web";

import { cellClass, type DayText, type LeastWidth, type TableColumn } from "./table-columns";
import type { ReportTableRow } from "./table-rows";

/** The first of the rows of each key, in the order given. */
export function distinctRows<T>(rows: readonly T[], key: (row: T) => unknown): T[] {
  const keys = new Set<unknown>();
  const firsts: T[] = [];
  for (const row of rows) {
    const rowKey = key(row);
    if (keys.has(rowKey)) continue;
    keys.add(rowKey);
    firsts.push(row);
  }
  return firsts;
}

export interface ColumnSizerProps {
  column: TableColumn;
  /** One line for each value the column shows. */
  rows: readonly ReportTableRow[];
  dayText: DayText;
  /** Takes the element whose children are the values, laid out one below the other at the column's width. */
  list?: (list: HTMLElement) => void;
}

// A value may break anywhere in a column that breaks, so its cells ask for no width of their own. The
// values are laid out once more in boxes no wider than the column's least widths, pieces whole and,
// where the column keeps a value whole, on one line: each box asks for the width of its widest value
// up to its bound, and so the column breaks a value only where it is wider than that.
const leastWidthStyles = (least: LeastWidth) => [
  `max-width: ${least.piece}; overflow-wrap: normal`,
  ...(least.whole === undefined ? [] : [`max-width: ${least.whole}; white-space: nowrap`]),
];

// No height and no paint: the values still count for the cell's widths, and each is laid out at the
// column's width, as tall as it would make its line. The heading's bold is not theirs.
export function ColumnSizer(props: ColumnSizerProps) {
  const values = () =>
    props.rows.map((row) => {
      const value = document.createElement("div");
      props.column.write(value, row, props.dayText);
      return value;
    });
  const attach = (host: HTMLDivElement) => {
    const list = document.createElement("div");
    const root = host.attachShadow({ mode: "open" });
    root.append(list);
    insert(list, values);
    for (const style of props.column.breaks ? leastWidthStyles(props.column.breaks) : []) {
      const bound = document.createElement("div");
      bound.style.cssText = style;
      root.append(bound);
      insert(bound, values);
    }
    props.list?.(list);
  };
  return <div ref={attach} aria-hidden="true" class={`invisible h-0 overflow-hidden font-normal ${cellClass(props.column)}`} />;
}
