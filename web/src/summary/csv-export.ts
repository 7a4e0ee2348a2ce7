// The CSV file of a report table: all thirteen columns, the lines the table shows.
import { FileUtil } from "../foundation/file-util";
import { PlatformUtil } from "../foundation/platform-util";
import { Util } from "../foundation/util";
import { WindowUtil } from "../foundation/window-util";
import { timeTexts, type ReportTableRow } from "./table-rows";

/** Looks an English text of the section "Table" up in the current language. */
export type TableText = (text: string) => string;

const BYTE_ORDER_MARK = "\uFEFF";
const DATE_FORMAT = "yyyy-MM-dd";
const DATE_TIME_FORMAT = "yyyy-MM-dd hh:mm:ss";

const HEADINGS = [
  "Date (representative)",
  "Date (begin)",
  "Date (end)",
  "File name",
  "Reported by",
  "IP address of the sender",
  "# of mails",
  "Disposition",
  "Reason for disposition",
  "DKIM Evaluated",
  "DKIM auth result",
  "SPF Evaluated",
  "SPF auth result",
];

// A spreadsheet takes a cell that begins with one of these for a formula, and report texts come
// from anyone: such a cell gets a single quote in front, inside its quotes, as OWASP's guidance on
// CSV injection has it. A whole number of mails stays a number.
const FORMULA_START = /^[=+\-@\t\r]/;
const WHOLE_NUMBER = /^[+-]?\d+$/;

function inertText(text: string | null | undefined): string | null | undefined {
  return text != null && FORMULA_START.test(text) ? `'${text}` : text;
}

function countText(count: string | null): string | null | undefined {
  return count != null && WHOLE_NUMBER.test(count) ? count : inertText(count);
}

// A heading comes from a language file and stands unquoted as long as nothing in it would end its
// cell or its line early.
const ENDS_A_CELL = /[",\r\n]/;

/** A translated heading under the cells' rules: inert when it begins like a formula, quoted only when it must be. */
function csvHeading(heading: string): string {
  const text = inertText(heading) ?? "";
  return ENDS_A_CELL.test(text) ? Util.makeTextForCsvCell(text) : text;
}

function csvLine(row: ReportTableRow, dayText: (ms: number) => string, timeText: (ms: number) => string): string {
  const dates = [dayText(row.representingTime), timeText(row.beginTime.getTime()), timeText(row.endTime.getTime())];
  const texts = [
    inertText(row.filePath),
    inertText(row.orgName),
    inertText(row.ipAddr),
    countText(row.nMail),
    inertText(row.disposition),
    inertText(row.reason),
    inertText(row.DKIMevaluated),
    inertText(row.DKIMAuth),
    inertText(row.SPFevaluated),
    inertText(row.SPFAuth),
  ].map(Util.makeTextForCsvCell);
  return [...dates, ...texts].join(",");
}

/** The byte-order mark, the translated headings, then one line per row; no line end after the last. */
export function makeCsvText(rows: readonly ReportTableRow[], text: TableText): string {
  const dayText = timeTexts(DATE_FORMAT);
  const timeText = timeTexts(DATE_TIME_FORMAT);
  const headings = HEADINGS.map((heading) => csvHeading(text(heading))).join(",");
  const lines = [headings, ...rows.map((row) => csvLine(row, dayText, timeText))];
  return BYTE_ORDER_MARK + lines.join(PlatformUtil.getNewlineString());
}

/**
 * Asks where to save and writes the rows there in one request. A cancelled dialog, or one that cannot
 * be opened, ends the export quietly; a failure to build or write the text is shown to the person.
 */
export async function exportCsv(rows: () => readonly ReportTableRow[], text: TableText): Promise<void> {
  let path: string | null;
  try {
    path = await WindowUtil.saveDialog([{ name: text("CSV files"), extensions: ["csv"] }]);
  } catch {
    return;
  }
  if (path == null) return;
  try {
    await FileUtil.trySaveTextFile(path, makeCsvText(rows(), text));
  } catch (error) {
    await WindowUtil.showMessageDialog(`Error on save (${String(error)})`, { title: "Error", kind: "error" });
  }
}
