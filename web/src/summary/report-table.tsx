// The records of the selected domain over a range of days, one per line, and their CSV export.
import { createMemo, createSignal, For, Show, useContext } from "solid-js";

import { ConfigContext } from "../foundation/config-context";
import { I18nContext } from "../foundation/i18n-context";
import { Util } from "../foundation/util";
import type { ReportRow } from "../report/rows";
import { ColumnSizer, distinctRows } from "./column-sizer";
import { exportCsv, type TableText } from "./csv-export";
import { blocksOf, createBlockWatch, type WatchBlock } from "./line-blocks";
import { createLineHeights } from "./line-heights";
import { LINES_CLASS, lineMaker, tableColumns } from "./table-columns";
import { dateOfInput, defaultRange, inputTextOf } from "./table-range";
import {
  datedTableRows,
  processedFolderOf,
  rowsInRange,
  timeTexts,
  type DayRange,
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

interface LineBlockProps {
  rows: readonly ReportTableRow[];
  line: (row: ReportTableRow) => HTMLTableRowElement;
  /** Open from the start; the others wait until they scroll near. */
  open: boolean;
  watch: WatchBlock;
  /** The height its lines will take, once it can be told. */
  height: number | undefined;
}

// The lines of one block never change: a new range or new records make new blocks. A closed block's
// row group is hidden, so the web view neither styles nor lays out anything in it, and an empty row
// group before it stands in with the height its lines will take.
function LineBlock(props: LineBlockProps) {
  const [open, setOpen] = createSignal(props.open);
  const watch = (standIn: HTMLElement) => props.watch(standIn, () => setOpen(true));
  const height = () => (props.height === undefined ? undefined : `${props.height}px`);
  return (
    <>
      <Show when={!open()}>
        <tbody ref={watch} data-stand-in="" style={{ height: height() }} />
      </Show>
      <tbody hidden={!open()} class={LINES_CLASS}>
        {props.rows.map(props.line)}
      </tbody>
    </>
  );
}

interface DayInputProps {
  id: string;
  label: string;
  day: Date;
  /** The days it offers. */
  bounds: DayRange;
  onDay: (value: string) => void;
}

/** A labelled date input that shows the day, or nothing for an invalid date, and passes on the text chosen. */
function DayInput(props: DayInputProps) {
  return (
    <div class="grow shrink">
      <label for={props.id}>{props.label}</label>
      <input
        type="date"
        id={props.id}
        class="mx-2 border-2 rounded"
        value={inputTextOf(props.day)}
        min={inputTextOf(props.bounds.from)}
        max={inputTextOf(props.bounds.to)}
        onChange={(event) => props.onDay(event.currentTarget.value)}
      />
    </div>
  );
}

export function ReportTable(props: ReportTableProps) {
  const configContext = useContext(ConfigContext);
  const i18n = useContext(I18nContext);
  const text: TableText = (english) => i18n.t(english, "Table");

  // Set once, when the view is entered; a later change of the days shown leaves it. The days read are
  // those of the default range, so the inputs offer no other.
  const initial = defaultRange(props.dateNow, configContext?.config.daysToShow);
  const [rangeFrom, setRangeFrom] = createSignal(initial.from);
  const [rangeTo, setRangeTo] = createSignal(initial.to);

  // Mapping and sorting follow the records and the folder only; a new range just filters.
  const datedRows = createMemo(() =>
    datedTableRows(props.reports, processedFolderOf(configContext?.config.configOnDomain, props.domainToShow)),
  );
  const tableRows = createMemo(() => rowsInRange(datedRows(), { from: rangeFrom(), to: rangeTo() }));
  const blocks = createMemo(() => blocksOf(tableRows()));
  const dayText = timeTexts(DATE_FORMAT);
  // Fixed for the table's life: each view makes a table of its own.
  const showsSender = props.tableStyle === "out-of-config";
  // Each column with one line of the range for each value it shows there, which its sizer holds.
  const shownColumns = tableColumns(showsSender);
  const line = lineMaker(shownColumns, dayText);
  const columns = shownColumns.map((column) => {
    let list: HTMLElement | undefined;
    return {
      column,
      key: column.key,
      rows: createMemo(() => distinctRows(tableRows(), column.key)),
      list: () => list,
      setList: (element: HTMLElement) => (list = element),
    };
  });
  let box: HTMLDivElement | undefined;
  let table!: HTMLTableElement;
  const watch = createBlockWatch(() => box);
  // A closed block is as tall as its lines will be. The first block (the row group after the heading's)
  // is open from the start.
  const heightOf = createLineHeights(
    columns.filter((sized) => sized.column.breaks !== undefined),
    () => {
      const first = blocks()[0];
      return first === undefined ? undefined : { element: table.tBodies[1], rows: first };
    },
  );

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
        <DayInput id="date-from" label={text("From")} day={rangeFrom()} bounds={initial} onDay={choose("start date", setRangeFrom)} />
        <DayInput id="date-to" label={text("To")} day={rangeTo()} bounds={initial} onDay={choose("end date", setRangeTo)} />
      </div>
      <div ref={box} class="h-full grow shrink overflow-auto">
        {/* Each cell clips what it draws: a value of stacked combining marks stays inside its own cell.
            Narrower than 1280 px the text is a size smaller, so that the table of other senders
            holds its values whole down to the window's first size. */}
        <table
          ref={table}
          class="text-center max-xl:text-[12pt] border-collapse table-cell:border-2 table-cell:border-gray-400 table-cell:text-center table-cell:p-1 table-cell:overflow-hidden"
        >
          <tbody>
            <tr>
              <For each={columns}>
                {(sized) => (
                  <th>
                    {text(sized.column.heading)}
                    <ColumnSizer column={sized.column} rows={sized.rows()} dayText={dayText} list={sized.setList} />
                  </th>
                )}
              </For>
            </tr>
          </tbody>
          <For each={blocks()}>
            {(rows, index) => (
              <LineBlock
                rows={rows}
                line={line}
                open={index() === 0}
                watch={watch}
                height={heightOf(rows)}
              />
            )}
          </For>
        </table>
      </div>
    </div>
  );
}
