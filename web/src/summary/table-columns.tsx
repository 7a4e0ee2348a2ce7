// The columns of the report table: each one's heading, what a line shows in it, and whether a long
// value wraps there. The date, count, disposition and result columns keep every value on one line;
// a long name or address wraps inside its column, also where it has no space to break at.
import type { JSX } from "solid-js";

import { markBidiControls } from "./bidi-marks";
import type { ReportTableRow } from "./table-rows";

export type DayText = (milliseconds: number) => string;

export interface TableColumn {
  /** English, in section "Table". */
  heading: string;
  /** What a line shows in the column; made by a plain call, without props or effects. */
  content: (row: ReportTableRow, dayText: DayText) => JSX.Element;
  /** Lines that show alike in the column share a key. */
  key: (row: ReportTableRow) => unknown;
  wraps: boolean;
}

// Two values in one cell are each isolated, so that the direction of the one cannot reorder the other.
const authCell = (evaluated: string | null, auth: string | undefined) => (
  <>
    <bdi>{markBidiControls(evaluated)}</bdi> (<bdi>{markBidiControls(auth)}</bdi>)
  </>
);

// A cell is a paragraph of its own, which isolates the one value it holds from its neighbours;
// direction controls in a value are shown as marks, never obeyed.
const textColumn = (heading: string, field: "orgName" | "ipAddr" | "nMail" | "disposition", wraps: boolean): TableColumn => ({
  heading,
  content: (row) => markBidiControls(row[field]),
  key: (row) => row[field],
  wraps,
});
// The two results are told apart by a character that no report text holds (XML allows no NUL).
const authColumn = (heading: string, evaluated: "DKIMevaluated" | "SPFevaluated", auth: "DKIMAuth" | "SPFAuth"): TableColumn => ({
  heading,
  content: (row) => authCell(row[evaluated], row[auth]),
  key: (row) => `${row[evaluated]}\0${row[auth]}`,
  wraps: false,
});

const date: TableColumn = {
  heading: "Date",
  content: (row, dayText) => dayText(row.representingTime),
  key: (row) => row.representingTime,
  wraps: false,
};
const orgName = textColumn("Reported by", "orgName", true);
const ipAddr = textColumn("IP address of the sender", "ipAddr", true);
const nMail = textColumn("# of mails", "nMail", false);
const disposition = textColumn("Disposition", "disposition", false);
const dkim = authColumn("DKIM result", "DKIMevaluated", "DKIMAuth");
const spf = authColumn("SPF result", "SPFevaluated", "SPFAuth");

/** The columns in their order; the sender's address only in the table of other senders. */
export const tableColumns = (showsSender: boolean): TableColumn[] =>
  showsSender ? [date, orgName, ipAddr, nMail, disposition, dkim, spf] : [date, orgName, nMail, disposition, dkim, spf];

/** The class of a block of lines: each value keeps to one line but where a column says otherwise. */
export const LINES_CLASS = "whitespace-nowrap";

/** The class that keeps a column's values on one line, or lets them break anywhere (the sizer keeps short words whole). */
export const cellClass = (column: TableColumn) => (column.wraps ? "whitespace-normal [overflow-wrap:anywhere]" : LINES_CLASS);

// A line's row never changes (a new row gets a new line), so its cells are made once, by a plain call
// without props or effects. They are those of `tableColumns` written out, with `cellClass` on the cells
// of the columns that wrap and `LINES_CLASS` on their block for the others: with every line of the
// range in the document, making them is most of the work of showing the table, and one template for
// the whole line, with as few attributes as may be, makes it fastest.
export function tableLine(row: ReportTableRow, showsSender: boolean, dayText: DayText) {
  // Plain values, not calls, in the template: a call there would become an effect for each cell.
  const [day, org, ip, mails, shownDisposition, dkimResult, spfResult] = [date, orgName, ipAddr, nMail, disposition, dkim, spf].map(
    (column) => column.content(row, dayText),
  );
  const reason = row.reason === null ? undefined : markBidiControls(row.reason);
  const sender = showsSender ? <td class="whitespace-normal [overflow-wrap:anywhere]">{ip}</td> : null;
  return (
    <tr>
      <td>{day}</td>
      <td class="whitespace-normal [overflow-wrap:anywhere]">{org}</td>
      {sender}
      <td>{mails}</td>
      <td title={reason}>{shownDisposition}</td>
      <td>{dkimResult}</td>
      <td>{spfResult}</td>
    </tr>
  );
}
