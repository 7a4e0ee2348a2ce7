// How the charts and tables date and classify the rows read back from the database.
import { Util } from "../foundation/util";
import type { AuthResult, EpochValue, ReportRow } from "./rows";

export type ResultType = "pass" | "fail" | "other";
export type DispositionType = "none" | "quarantine" | "reject" | "other";

/** The `result` texts of the DKIM and SPF results aligned with the record's From domain. */
export interface ElementResults {
  authResultDKIM?: string;
  authResultSPF?: string;
}

// The integer the value's decimal text begins with; NaN when it begins with no digit.
function wholeNumber(value: EpochValue): number {
  return Number.parseInt(String(value), 10);
}

/** Milliseconds of begin, or of the midpoint of begin and end when end is given. */
export function parseDate(begin: EpochValue | undefined, end?: EpochValue): number {
  if (end == null) return begin == null ? 0 : wholeNumber(begin) * 1000;
  return ((begin == null ? 0 : wholeNumber(begin)) + wholeNumber(end)) * 1000 / 2;
}

/** Local midnight of the given day moved by whole calendar days, as a new date. */
export function getDayBeginning(date: Date | number, days: number): Date {
  const day = new Date(date);
  day.setHours(0, 0, 0, 0);
  day.setDate(day.getDate() + days);
  return day;
}

/** Milliseconds of local midnight of the day that holds the midpoint of the report's period. */
export function getTimestampOfDayBeginning(row: ReportRow): number {
  return new Date(parseDate(row.meta_begin, row.meta_end)).setHours(0, 0, 0, 0);
}

export function getResultType(row: ReportRow): ResultType {
  if (row.eval_dkim === "pass" || row.eval_spf === "pass") return "pass";
  if (row.eval_dkim === "fail" && row.eval_spf === "fail") return "fail";
  return "other";
}

const DISPOSITIONS: readonly string[] = ["none", "quarantine", "reject"];

export function getDisposition(row: ReportRow): DispositionType {
  const disposition = row.eval_disposition ?? "";
  return DISPOSITIONS.includes(disposition) ? (disposition as DispositionType) : "other";
}

/** An authentication result whose domain and result are both texts. */
export interface CompleteAuthResult extends AuthResult {
  domain: string;
  result: string;
}

function isAuthResult(entry: unknown): entry is CompleteAuthResult {
  if (typeof entry !== "object" || entry === null) return false;
  const { domain, result } = entry as Record<string, unknown>;
  return Util.isString(domain) && Util.isString(result);
}

/** The entries of an auth-result JSON text that have a text domain and result; anything else is dropped. */
export function parseResult(json: string | null | undefined): CompleteAuthResult[] {
  if (json == null) return [];
  const value: unknown = Util.parseJSON(json);
  if (!Array.isArray(value)) return [];
  return value.filter(isAuthResult).map(({ domain, result }) => ({ domain, result }));
}

/**
 * The result of the entry aligned with the From domain. Strict mode ("s") wants the same domain;
 * relaxed mode takes any domain ending with it, the shortest first, then the earliest.
 */
export function selectResult(fromDomain: string, entries: CompleteAuthResult[], mode: string): string | undefined {
  const from = fromDomain.toLowerCase();
  if (mode === "s") return entries.find((entry) => entry.domain.toLowerCase() === from)?.result;
  let best: CompleteAuthResult | undefined;
  for (const entry of entries) {
    if (!entry.domain.toLowerCase().endsWith(from)) continue;
    if (!best || entry.domain.length < best.domain.length) best = entry;
  }
  return best?.result;
}

export function getElementResults(row: ReportRow): ElementResults {
  const from = row.ids_header_from;
  if (from == null) return {};
  return {
    authResultDKIM: selectResult(from, parseResult(row.results_dkim_json), row.policy_adkim ?? ""),
    authResultSPF: selectResult(from, parseResult(row.results_spf_json), row.policy_aspf ?? ""),
  };
}
