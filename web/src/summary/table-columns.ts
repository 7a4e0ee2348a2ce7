// The columns of the report table: each one's heading, what a line shows in it, and how its values
// may break over lines. The lines, the headings and the sizers that set the columns' widths are all
// made from this one list.
import { markBidiControls } from "./bidi-marks";
import type { ReportTableRow } from "./table-rows";

export type DayText = (milliseconds: number) => string;

/**
 * How wide a column is held at least, so that its values break only where they must. Each is the
 * most that a value or one of its pieces may ask for, as a CSS length: beyond it, the value breaks.
 */
export interface LeastWidth {
  /** A value kept on one line while it is no wider than this; none: a value breaks between its pieces freely. */
  whole?: string;
  /** A piece (a word, a group of an address) kept whole while it is no wider than this. */
  piece: string;
}

export interface TableColumn {
  /** English, in section "Table". */
  heading: string;
  /** Writes what a line shows in the column into an empty element: its cell, or its value in the sizer. */
  write: (target: Element, row: ReportTableRow, dayText: DayText) => void;
  /** The text shown on pointing at the cell, if any. */
  title?: (row: ReportTableRow) => string | undefined;
  /** Lines that show alike in the column share a key. */
  key: (row: ReportTableRow) => unknown;
  /** How far its values are kept whole; without it every value keeps to one line. */
  breaks?: LeastWidth;
}

// How wide a column that breaks is held at most for one value kept whole, or for one word of a name
// beside an address; each grows with the window. Narrower than 1280 px the table's text is 12pt. At the
// window's first size, 800 px, the table of other senders holds a date, a count and a disposition
// (some 250 px of its 770) and two results broken before their "(" (some 200 px); what is left holds
// an address of the greatest length (39 characters) on three lines, one of the usual length on two,
// and a name whose words are kept whole up to 160 px. From 1280 px, in the page's 14pt, such an
// address and every result stay whole.
const NAME_ROOM_BESIDE_ADDRESS = "20vw";
const ADDRESS_ROOM = "calc(54vw - 302px)";
// Results stay whole wherever the table of the domain's own servers has room, and beside an address
// they have what it holds less, with its cell's padding and border.
const RESULT_ROOM = "calc(100vw - 680px)";
const RESULT_ROOM_BESIDE_ADDRESS = `calc(${RESULT_ROOM} - ${ADDRESS_ROOM} - 10px)`;
// A word of a name holds its column at most to this, also in a wide window: a longer one breaks.
const LONGEST_WORD = "16rem";

// A cell is a paragraph of its own, which isolates the one value it holds from its neighbours;
// direction controls in a value are shown as marks, never obeyed.
const writeText = (target: Element, text: string | null | undefined) => {
  target.textContent = markBidiControls(text);
};

// An address may break after each ":" of IPv6 and "." of IPv4, never inside a group of digits. The
// break points are elements without text, so the cell's text (what a copy takes) stays the address.
const ADDRESS_BREAK = /(?<=[:.])(?=[^:.])/;
function writeAddress(target: Element, address: string | null) {
  const [first, ...rest] = markBidiControls(address).split(ADDRESS_BREAK);
  target.textContent = first;
  for (const piece of rest) target.append(document.createElement("wbr"), piece);
}

// Two values in one cell are each isolated, so that the direction of the one cannot reorder the other.
// Where the cell is narrow, it breaks before the "(".
function writeResults(target: Element, evaluated: string | null, auth: string | undefined) {
  const shownEvaluated = document.createElement("bdi");
  shownEvaluated.textContent = markBidiControls(evaluated);
  const shownAuth = document.createElement("bdi");
  shownAuth.textContent = markBidiControls(auth);
  target.append(shownEvaluated, " (", shownAuth, ")");
}

type TextField = "orgName" | "nMail" | "disposition";

const textColumn = (heading: string, field: TextField, breaks?: LeastWidth): TableColumn => ({
  heading,
  write: (target, row) => writeText(target, row[field]),
  key: (row) => row[field],
  breaks,
});
// The two results are told apart by a character that no report text holds (XML allows no NUL).
const resultColumn = (heading: string, evaluated: "DKIMevaluated" | "SPFevaluated", auth: "DKIMAuth" | "SPFAuth", room: string): TableColumn => ({
  heading,
  write: (target, row) => writeResults(target, row[evaluated], row[auth]),
  key: (row) => `${row[evaluated]}\0${row[auth]}`,
  breaks: { whole: room, piece: LONGEST_WORD },
});
const resultColumns = (room: string) => [
  resultColumn("DKIM result", "DKIMevaluated", "DKIMAuth", room),
  resultColumn("SPF result", "SPFevaluated", "SPFAuth", room),
];

const date: TableColumn = {
  heading: "Date",
  write: (target, row, dayText) => writeText(target, dayText(row.representingTime)),
  key: (row) => row.representingTime,
};
// A name breaks between its words first; a word breaks only where it is wider than the column may be.
const orgName = (room: string) => textColumn("Reported by", "orgName", { piece: room });
const ipAddr: TableColumn = {
  heading: "IP address of the sender",
  write: (target, row) => writeAddress(target, row.ipAddr),
  key: (row) => row.ipAddr,
  breaks: { whole: ADDRESS_ROOM, piece: LONGEST_WORD },
};
const nMail = textColumn("# of mails", "nMail");
const disposition: TableColumn = {
  ...textColumn("Disposition", "disposition"),
  title: (row) => (row.reason === null ? undefined : markBidiControls(row.reason)),
};

/** The columns in their order; the sender's address only in the table of other senders. */
export const tableColumns = (showsSender: boolean): TableColumn[] =>
  showsSender
    ? [
        date,
        orgName(`min(${LONGEST_WORD}, ${NAME_ROOM_BESIDE_ADDRESS})`),
        ipAddr,
        nMail,
        disposition,
        ...resultColumns(RESULT_ROOM_BESIDE_ADDRESS),
      ]
    : [date, orgName(LONGEST_WORD), nMail, disposition, ...resultColumns(RESULT_ROOM)];

/** The class of a block of lines: each value keeps to one line but where a column says otherwise. */
export const LINES_CLASS = "whitespace-nowrap";

// A value may break anywhere in a column that breaks; the column's sizer holds it wide enough that it
// breaks only where the column says.
const BREAKING_CLASS = "whitespace-normal [overflow-wrap:anywhere]";

/** The class that keeps a column's values on one line, or lets them break. */
export const cellClass = (column: TableColumn) => (column.breaks ? BREAKING_CLASS : LINES_CLASS);

/**
 * Makes the lines of a table with these columns. A line's row never changes (a new row gets a new
 * line), so its cells are written once, without effects. With every line of the range in the
 * document, making them is most of the work of showing the table: each line is a copy of one made
 * beforehand, which holds the cells with their classes, and only the values are written into it. The
 * cells of the columns that keep to one line carry no class: their block has `LINES_CLASS`.
 */
export function lineMaker(columns: readonly TableColumn[], dayText: DayText): (row: ReportTableRow) => HTMLTableRowElement {
  const model = document.createElement("tr");
  for (const column of columns) {
    const cell = model.appendChild(document.createElement("td"));
    if (column.breaks) cell.className = BREAKING_CLASS;
  }
  return (row) => {
    const line = model.cloneNode(true) as HTMLTableRowElement;
    let cell = line.firstElementChild as HTMLTableCellElement;
    for (const column of columns) {
      column.write(cell, row, dayText);
      const title = column.title?.(row);
      if (title !== undefined) cell.title = title;
      cell = cell.nextElementSibling as HTMLTableCellElement;
    }
    return line;
  };
}
