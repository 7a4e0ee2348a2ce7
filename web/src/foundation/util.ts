// General helpers of the page: type tests, readable error texts, CSV cells, local time texts, XML trimming.

export type TimeRange = "year" | "month" | "day";

const DEFAULT_TIME_FORMAT = "yyyyMMdd-hhmmss";

// DOM node types; the XML documents come from the web view's parser.
const ELEMENT_NODE = 1;
const TEXT_NODE = 3;

function typeName(value: unknown): string {
  if (value === undefined) return "undefined";
  if (value === null) return "null";
  if (typeof value === "function") return value.name;
  if (typeof value !== "object") return typeof value;
  const tag = Object.prototype.toString.call(value).slice("[object ".length, -1);
  if (tag !== "Object") return tag;
  return (value as { constructor?: { name?: string } }).constructor?.name ?? tag;
}

function isError(value: unknown): value is Error {
  return value instanceof Error || (typeof DOMException !== "undefined" && value instanceof DOMException);
}

function jsonText(value: unknown): string {
  try {
    return JSON.stringify(value) ?? "undefined";
  } catch {
    // A cycle or a bigint has no JSON text; the failure report must not fail itself.
    return String(value);
  }
}

function errorInfo(value: unknown): string {
  if (typeof value === "string") return value;
  if (isError(value)) return `[${typeName(value)}] ${value.name} (${value.message})`;
  return `[${typeName(value)}] ${jsonText(value)}`;
}

function parseToFiniteInt(value: unknown): number | undefined {
  if (typeof value === "number") return Number.isFinite(value) ? Math.trunc(value) : undefined;
  if (typeof value !== "string") return undefined;
  const parsed = parseInt(value, 10);
  return Number.isFinite(parsed) ? parsed : undefined;
}

function tryGet(object: unknown, key: string): unknown {
  if (object === null || object === undefined) return undefined;
  return Object.hasOwn(object, key) ? (object as Record<string, unknown>)[key] : undefined;
}

function parseJSON(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function makeTextForCsvCell(value: unknown): string {
  const text = value === null || value === undefined ? "" : String(value);
  return `"${text.replaceAll('"', '""')}"`;
}

function numberOfDigits(n: number): number {
  const magnitude = Math.abs(Math.round(n));
  return magnitude === 0 ? 0 : Math.floor(Math.log10(magnitude)) + 1;
}

function toStringFixedWidth(n: number, width: number): string {
  const sign = n < 0 ? "-" : "";
  const digits = String(Math.round(Math.abs(n)));
  return sign + digits.padStart(Math.max(Math.round(width), numberOfDigits(n), 1), "0");
}

function makeLocalTimeString(date?: Date, format = DEFAULT_TIME_FORMAT): string {
  const d = date ?? new Date();
  const tokens: [string, number, number][] = [
    ["yyyy", d.getFullYear(), 4],
    ["yy", d.getFullYear(), 2],
    ["MM", d.getMonth() + 1, 2],
    ["dd", d.getDate(), 2],
    ["hh", d.getHours(), 2],
    ["mm", d.getMinutes(), 2],
    ["ss", d.getSeconds(), 2],
    ["fff", d.getMilliseconds(), 3],
  ];
  // A function replacement keeps "$" patterns out of play; each token is replaced once, in order.
  return tokens.reduce((text, [token, value, width]) => text.replace(token, () => toStringFixedWidth(value, width)), format);
}

function makeLocalTimeStringFromTimestamp(milliseconds: number, format = DEFAULT_TIME_FORMAT): string {
  return makeLocalTimeString(new Date(milliseconds), format);
}

function makeFirstTimestamp(date: Date | number, range: TimeRange): Date {
  const first = new Date(date instanceof Date ? date.getTime() : date);
  switch (range) {
    case "year":
      first.setMonth(0);
      first.setDate(1);
      break;
    case "month":
      first.setDate(1);
      break;
    case "day":
      break;
    default:
      throw new Error('[makeFirstTimestamp] illegal parameter "range"');
  }
  first.setHours(0, 0, 0, 0);
  return first;
}

function makeDateTimeFormat(locale: string | undefined, options: Intl.DateTimeFormatOptions): (date: Date) => string {
  try {
    return new Intl.DateTimeFormat(locale, options).format;
  } catch {
    // An empty or malformed locale tag: the web view's own locale.
    return new Intl.DateTimeFormat(undefined, options).format;
  }
}

function enumerateMonthNames(locale?: string): string[] {
  const months = Array.from({ length: 12 }, (_, month) => new Date(2000, month, 1));
  try {
    const format = new Intl.DateTimeFormat(locale, { month: "short" }).format;
    return months.map(format);
  } catch {
    return months.map((_, month) => String(month + 1));
  }
}

function wait(milliseconds: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, milliseconds));
}

function trimSpacesFromNode(node: Node): void {
  if (node.nodeType === TEXT_NODE) {
    const trimmed = (node.textContent ?? "").trim();
    if (trimmed === "") node.parentNode?.removeChild(node);
    else node.textContent = trimmed;
  } else if (node.nodeType === ELEMENT_NODE) {
    // From the last child to the first, so that removals do not shift the children still to visit.
    for (let i = node.childNodes.length - 1; i >= 0; i--) trimSpacesFromNode(node.childNodes[i]);
  }
}

export const Util = {
  isString: (value: unknown): value is string => typeof value === "string",
  isNumber: (value: unknown): value is number => typeof value === "number",
  isArray: (value: unknown): value is unknown[] => typeName(value) === "Array",
  parseToFiniteInt,
  tryGet,
  parseJSON,
  errorInfo,
  makeTextForCsvCell,
  makeLocalTimeString,
  makeLocalTimeStringFromTimestamp,
  makeFirstTimestamp,
  makeDateTimeFormat,
  enumerateMonthNames,
  wait,
  trimSpacesFromNode,
  typeName,
  toStringFixedWidth,
  numberOfDigits,
};
