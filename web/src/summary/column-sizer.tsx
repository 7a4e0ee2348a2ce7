// A long table lays out only the lines near its view (line-blocks.ts), yet takes the column widths
// that all its lines would ask for: each heading cell holds, out of sight, every value its column
// shows in the range, each as wide as in a cell of its own. The web view's table layout then sees
// the widest and the least breakable of them whichever lines are laid out, and a line that comes
// into view changes no width. The values lie in a shadow tree, so they are not the heading's text.
import type { JSX } from "solid-js";
import { insert } from "solid-js/web";

import { cellClass, type TableColumn } from "./table-columns";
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

// A value may break anywhere in a column that wraps, yet a column is never narrower than the longest
// word of its values, up to this width: a name or an address breaks only where it is long.
const UNBROKEN_WORD_WIDTH = "16rem";

export interface ColumnSizerProps {
  column: TableColumn;
  /** One line for each value the column shows. */
  rows: readonly ReportTableRow[];
  show: (row: ReportTableRow) => JSX.Element;
  /** Takes the element whose children are the values, laid out one below the other at the column's width. */
  list?: (list: HTMLElement) => void;
}

// No height and no paint: the values still count for the cell's widths, and each is laid out at the
// column's width, as tall as it would make its line. The heading's bold is not theirs.
export function ColumnSizer(props: ColumnSizerProps) {
  const values = () =>
    props.rows.map((row) => {
      const value = props.show(row);
      return <div>{value}</div>;
    });
  const attach = (host: HTMLDivElement) => {
    const list = document.createElement("div");
    const root = host.attachShadow({ mode: "open" });
    root.append(list);
    insert(list, values);
    // Once more with the words kept whole, in a box no wider than that bound: the column's least width.
    if (props.column.wraps) {
      const words = document.createElement("div");
      words.style.cssText = `max-width: ${UNBROKEN_WORD_WIDTH}; overflow-wrap: normal`;
      root.append(words);
      insert(words, values);
    }
    props.list?.(list);
  };
  return <div ref={attach} aria-hidden="true" class={`invisible h-0 overflow-hidden font-normal ${cellClass(props.column)}`} />;
}
