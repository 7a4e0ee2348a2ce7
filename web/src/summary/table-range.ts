// The range of representative days that a report table lists, and the date inputs that narrow it.
import { daysShown } from "../foundation/configuration";
import { Util } from "../foundation/util";
import { getDayBeginning } from "../report/report-analytics";
import type { DayRange } from "./table-rows";

const INPUT_DATE_FORMAT = "yyyy-MM-dd";

/** From local midnight N days before "today" to local midnight of tomorrow; N is at least 7. */
export function defaultRange(dateNow: Date, daysToShow: number | undefined): DayRange {
  const days = daysShown(daysToShow);
  return { from: getDayBeginning(dateNow, -days), to: getDayBeginning(dateNow, 1) };
}

/** Local midnight of the input's day; a cleared input gives an invalid date. */
export function dateOfInput(text: string): Date {
  return new Date(`${text}T00:00`);
}

/** The date input's value: the day, or the empty text for an invalid date. */
export function inputTextOf(date: Date): string {
  return Number.isNaN(date.getTime()) ? "" : Util.makeLocalTimeString(date, INPUT_DATE_FORMAT);
}
