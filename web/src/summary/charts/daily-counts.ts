// Mail counts per representative day and class: the data rows that the stacked-area charts draw.
import { Util } from "../../foundation/util";
import { DatabaseConstants } from "../../report/report-database";
import { getTimestampOfDayBeginning } from "../../report/report-analytics";
import type { EpochValue, ReportRow } from "../../report/rows";

/** One data row: the day's local midnight in milliseconds, then one count per class, in class order. */
export type DailyCountRow = [day: number, ...counts: number[]];

/**
 * Sums the rows' mail counts by representative day and by the class `classOf` gives, counting in the
 * order of `classes`. Only days that hold a row get a data row, earliest first; a row whose period is
 * no number has no day and is left out, and a count that is no whole number adds nothing.
 */
export function countMailsByDay<C extends string>(
  rows: readonly ReportRow[],
  classes: readonly C[],
  classOf: (row: ReportRow) => C,
): DailyCountRow[] {
  const indexOf = new Map(classes.map((name, index) => [name, index]));
  const dayOf = representativeDays();
  const counters = new Map<number, number[]>();
  for (const row of rows) {
    const day = dayOf(row);
    if (Number.isNaN(day)) continue;
    let dayCounters = counters.get(day);
    if (!dayCounters) counters.set(day, (dayCounters = classes.map(() => 0)));
    dayCounters[indexOf.get(classOf(row))!] += mailCount(row);
  }
  return [...counters]
    .sort(([a], [b]) => a - b)
    .map(([day, counts]) => [day, ...counts]);
}

/** `getTimestampOfDayBeginning`, worked out once per period: the records of one report share it. */
function representativeDays(): (row: ReportRow) => number {
  const days = new Map<EpochValue, Map<EpochValue, number>>();
  return (row) => {
    let byEnd = days.get(row.meta_begin);
    if (!byEnd) days.set(row.meta_begin, (byEnd = new Map()));
    let day = byEnd.get(row.meta_end);
    if (day === undefined) byEnd.set(row.meta_end, (day = getTimestampOfDayBeginning(row)));
    return day;
  };
}

function mailCount(row: ReportRow): number {
  return Util.parseToFiniteInt(row.row_count) ?? DatabaseConstants.N_MAIL_COUNT_UNKNOWN;
}
