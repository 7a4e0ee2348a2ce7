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

function csvLine(row: ReportTableRow, dayText: (ms: number) => string, timeText: (ms: number) => string): string {
  const dates = [dayText(row.representingTime), timeText(row.beginTime.getTime()), timeText(row.endTime.getTime())];
  const texts = [
    row.filePath,
    row.orgName,
    row.ipAddr,
    row.nMail,
    row.disposition,
    row.reason,
    row.DKIMevaluated,
    row.DKIMAuth,
    row.SPFevaluated,
    row.SPFAuth,
  ].map(Util.makeTextForCsvCell);
  return [...dates, ...texts].join(",");
}

/** The byte-order mark, the translated headings, then one line per row; no line end after the last. */
export function makeCsvText(rows: readonly ReportTableRow[], text: TableText): string {
  const dayText = timeTexts(DATE_FORMAT);
  const timeText = timeTexts(DATE_TIME_FORMAT);
  const lines = [HEADINGS.map((heading) => text(heading)).join(","), ...rows.map((row) => csvLine(row, dayText, timeText))];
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
