// The records of the selected domain over a range of days, one per line, and their CSV export.
import { createEffect, createMemo, createSignal, For, Show, useContext } from "solid-js";

import { ConfigContext } from "../foundation/config-context";
import { I18nContext } from "../foundation/i18n-context";
import { Util } from "../foundation/util";
import type { ReportRow } from "../report/rows";
import { markBidiControls } from "./bidi-marks";
import { exportCsv, type TableText } from "./csv-export";
import { blocksOf, createBlockWatch, type WatchBlock } from "./line-blocks";
import { dateOfInput, defaultRange, inputTextOf } from "./table-range";
import {
  datedTableRows,
  processedFolderOf,
  rowsInRange,
  timeTexts,
  type ReportTableRow,
  type TableStyle,
} from "./table-rows";

export interface ReportTableProps {
  reports: readonly ReportRow[];
  /** The page's fixed "today". */
  dateNow: Date;
  domainToShow: string;
  tableStyle: TableStyle;
}

const DATE_FORMAT = "yyyy-MM-dd";

type DayText = (milliseconds: number) => string;

// Two values in one cell are each isolated, so that the direction of the one cannot reorder the other.
const authCell = (evaluated: string | null, auth: string | undefined) => (
  <>
    <bdi>{markBidiControls(evaluated)}</bdi> (<bdi>{markBidiControls(auth)}</bdi>)
  </>
);

// A line's row never changes (a new row gets a new line), so its cells are made once, by a plain call
// without props or effects: with every line of the range in the document, making them is most of the
// work of showing the table. A cell is a paragraph of its own, which isolates the one value it holds
// from its neighbours; direction controls in a value are shown as marks, never obeyed.
function tableLine(row: ReportTableRow, showsSender: boolean, dayText: DayText) {
  const day = dayText(row.representingTime);
  const [orgName, ipAddr, nMail, disposition] = [row.orgName, row.ipAddr, row.nMail, row.disposition].map(markBidiControls);
  const reason = row.reason === null ? undefined : markBidiControls(row.reason);
  const dkim = authCell(row.DKIMevaluated, row.DKIMAuth);
  const spf = authCell(row.SPFevaluated, row.SPFAuth);
  const sender = showsSender ? <td>{ipAddr}</td> : null;
  return (
    <tr>
      <td class="whitespace-nowrap">{day}</td>
      <td>{orgName}</td>
      {sender}
      <td>{nMail}</td>
      <td title={reason}>{disposition}</td>
      <td>{dkim}</td>
      <td>{spf}</td>
    </tr>
  );
}

interface LineBlockProps {
  rows: readonly ReportTableRow[];
  showsSender: boolean;
  dayText: DayText;
  /** Open from the start; the others wait until they scroll near. */
  open: boolean;
  watch: WatchBlock;
  /** The height of one line, once the first block has been laid out. */
  lineHeight: number | undefined;
}

// The lines of one block never change: a new range or new records make new blocks. A closed block's
// row group is hidden, so the web view neither styles nor lays out anything in it, and an empty row
// group before it stands in with the height its lines will take.
function LineBlock(props: LineBlockProps) {
  const [open, setOpen] = createSignal(props.open);
  const watch = (standIn: HTMLElement) => props.watch(standIn, () => setOpen(true));
  const height = () => (props.lineHeight === undefined ? undefined : `${props.rows.length * props.lineHeight}px`);
  return (
    <>
      <Show when={!open()}>
        <tbody ref={watch} data-stand-in="" style={{ height: height() }} />
      </Show>
      <tbody hidden={!open()}>{props.rows.map((row) => tableLine(row, props.showsSender, props.dayText))}</tbody>
    </>
  );
}

/** A labelled date input that shows the day, or nothing for an invalid date, and passes on the text chosen. */
function DayInput(props: { id: string; label: string; day: Date; onDay: (value: string) => void }) {
  return (
    <div class="grow shrink">
      <label for={props.id}>{props.label}</label>
      <input
        type="date"
        id={props.id}
        class="mx-2 border-2 rounded"
        value={inputTextOf(props.day)}
        onChange={(event) => props.onDay(event.currentTarget.value)}
      />
    </div>
  );
}

export function ReportTable(props: ReportTableProps) {
  const configContext = useContext(ConfigContext);
  const i18n = useContext(I18nContext);
  const text: TableText = (english) => i18n.t(english, "Table");

  // Set once, when the view is entered; a later change of the days shown leaves it.
  const initial = defaultRange(props.dateNow, configContext?.config.daysToShow);
  const [rangeFrom, setRangeFrom] = createSignal(initial.from);
  const [rangeTo, setRangeTo] = createSignal(initial.to);

  // Mapping and sorting follow the records and the folder only; a new range just filters.
  const datedRows = createMemo(() =>
    datedTableRows(props.reports, processedFolderOf(configContext?.config.configOnDomain, props.domainToShow)),
  );
  const tableRows = createMemo(() => rowsInRange(datedRows(), { from: rangeFrom(), to: rangeTo() }));
  const blocks = createMemo(() => blocksOf(tableRows()));
  let box: HTMLDivElement | undefined;
  let table!: HTMLTableElement;
  const watch = createBlockWatch(() => box);
  // A closed block is as tall as its lines will be. The first block (the row group after the heading's),
  // open from the start, tells how tall a line is, before the first frame is painted.
  const [lineHeight, setLineHeight] = createSignal<number>();
  createEffect(() => {
    const first = blocks().length > 0 ? table.tBodies[1] : undefined;
    if (lineHeight() !== undefined || first === undefined) return;
    const height = first.getBoundingClientRect().height / first.rows.length;
    if (height > 0) setLineHeight(height);
  });
  const dayText = timeTexts(DATE_FORMAT);
  // Fixed for the table's life: each view makes a table of its own.
  const showsSender = props.tableStyle === "out-of-config";

  // The console line names the day chosen, or "Invalid Date" for a cleared input.
  const choose = (consoleLabel: string, setDay: (day: Date) => void) => (value: string) => {
    const day = dateOfInput(value);
    console.log(`${consoleLabel} : ${day}`);
    setDay(day);
  };
  const saveCsv = () => {
    exportCsv(tableRows, text).catch((error) => console.error(`[ReportTable] CSV export: ${Util.errorInfo(error)}`));
  };

  return (
    <div class="grow shrink min-h-0 flex flex-col gap-y-2 h-full">
      <div class="border-b-2 grow-0 shrink-0 flex flex-row justify-between">
        <h2 class="text-lg">{text("Report Table")}</h2>
        <button class="px-2 mb-2 border-2 rounded hover:bg-gray-950" onClick={saveCsv}>
          CSV
        </button>
      </div>
      <div class="grow-0 shrink-0 flex flex-row gap-x-2 justify-stretch">
        <DayInput id="date-from" label={text("From")} day={rangeFrom()} onDay={choose("start date", setRangeFrom)} />
        <DayInput id="date-to" label={text("To")} day={rangeTo()} onDay={choose("end date", setRangeTo)} />
      </div>
      <div ref={box} class="h-full grow shrink overflow-auto">
        {/* Each cell clips what it draws: a value of stacked combining marks stays inside its own cell. */}
        <table
          ref={table}
          class="text-center border-collapse table-cell:border-2 table-cell:border-gray-400 table-cell:text-center table-cell:p-1 table-cell:overflow-hidden"
        >
          <tbody>
            <tr>
              <th>{text("Date")}</th>
              <th>{text("Reported by")}</th>
              {showsSender ? <th>{text("IP address of the sender")}</th> : null}
              <th>{text("# of mails")}</th>
              <th>{text("Disposition")}</th>
              <th>{text("DKIM result")}</th>
              <th>{text("SPF result")}</th>
            </tr>
          </tbody>
          <For each={blocks()}>
            {(rows, index) => (
              <LineBlock
                rows={rows}
                showsSender={showsSender}
                dayText={dayText}
                open={index() === 0}
                watch={watch}
                lineHeight={lineHeight()}
              />
            )}
          </For>
        </table>
      </div>
    </div>
  );
}
