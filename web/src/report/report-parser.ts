// Turns the text of one DMARC aggregate report into the rows the database stores.
// The mapping is loose on purpose: receivers write reports in many dialects, so nothing is
// validated and every value is simply the first element of its name where it is expected.
import { Util } from "../foundation/util";
import { holdsTooMuchMarkup, MAX_REPORT_RECORDS, TOO_MANY_RECORDS, TOO_MUCH_MARKUP } from "./report-bounds";
import type { AuthResult, ReportFileRow, ReportRecordRow } from "./rows";

/** `notWellFormed`: the parser refused the text, as it refuses one cut short; not set for a declaration or a report past the bounds. */
export type ParseResult = { value: XMLDocument; error?: undefined } | { value?: undefined; error: string; notWellFormed?: boolean };

export interface AnalyzedReport {
  reportFile: ReportFileRow;
  reportRecords: ReportRecordRow[];
}

// The web view marks a document that is not well-formed with a "parsererror" element in one of
// these namespaces; a report's own element of that name lies in no such namespace.
const PARSER_ERROR_NAMESPACES = ["http://www.w3.org/1999/xhtml", "http://www.mozilla.org/newlayout/xml/parsererror.xml"];

function findParserError(document: XMLDocument): Element | undefined {
  for (const namespace of PARSER_ERROR_NAMESPACES) {
    const element = document.getElementsByTagNameNS(namespace, "parsererror")[0];
    if (element) return element;
  }
  return undefined;
}

// WebKit puts the message in a "div" between two headings; other parsers make it the whole text.
function parserMessage(parserError: Element): string {
  const detail = parserError.getElementsByTagName("div")[0] ?? parserError;
  return (detail.textContent ?? "").trim();
}

// Aggregate reports declare no document type. A declaration is refused before the parser sees
// it: the web view's parser expands nested entities without bound, blocking the page for minutes.
export const DOCUMENT_TYPE_REFUSED = "a document type or entity declaration is not accepted in an aggregate report";

const BYTE_ORDER_MARK = "\ufeff";
const DOCTYPE = "<!DOCTYPE";

// What may precede a document type declaration: the XML declaration and other processing
// instructions, comments and white space, each skipped by its own end marker.
const PROLOG_ITEMS: [start: string, end: string][] = [
  ["<?", "?>"],
  ["<!--", "-->"],
];

// Looked for in any letter case, though XML writes it in capitals: whatever the parser would make
// of a variant, it never sees one.
function declaresDocumentType(text: string): boolean {
  let at = 0;
  for (;;) {
    while (at < text.length && " \t\r\n".includes(text[at])) at++;
    const item = PROLOG_ITEMS.find(([start]) => text.startsWith(start, at));
    if (!item) return text.slice(at, at + DOCTYPE.length).toUpperCase() === DOCTYPE;
    const end = text.indexOf(item[1], at + item[0].length);
    if (end < 0) return false;
    at = end + item[1].length;
  }
}

// Texts the parser is not given: a declaration (above), and markup past the bound, whose document
// alone would take more memory and time than the page may spend on one report.
function refusedBeforeParsing(content: string): string | undefined {
  if (declaresDocumentType(content)) return DOCUMENT_TYPE_REFUSED;
  if (holdsTooMuchMarkup(content)) return TOO_MUCH_MARKUP;
  return undefined;
}

export function parseReport(text: string): ParseResult {
  // A plain report file reaches the page as text with its byte-order mark, which the parser refuses.
  const content = text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text;
  const refused = refusedBeforeParsing(content);
  if (refused !== undefined) return { error: refused };
  const document = new DOMParser().parseFromString(content, "text/xml");
  const parserError = findParserError(document);
  if (parserError) return { error: parserMessage(parserError), notWellFormed: true };
  return document.getElementsByTagName("record").length > MAX_REPORT_RECORDS ? { error: TOO_MANY_RECORDS } : { value: document };
}

/** A plain list of the elements a lookup found; nothing gives an empty list. */
export function HTMLCollection2Array(collection: HTMLCollectionOf<Element> | null | undefined): Element[] {
  return collection ? Array.from(collection) : [];
}

// The lookup matches the name as written, prefix included, whatever namespace it is in.
function firstElement(node: Element | Document | null | undefined, name: string): Element | null {
  return node?.getElementsByTagName(name)[0] ?? null;
}

/** The untrimmed text content of the first descendant of that name, or null. */
export function getFirstTextByTagName(node: Element | Document | null | undefined, name: string): string | null {
  return firstElement(node, name)?.textContent ?? null;
}

/** The inner markup of the first descendant of that name, trimmed of white space in place, or null. */
export function getTrimmedXmlByTagName(node: Element | Document | null | undefined, name: string): string | null {
  const element = firstElement(node, name);
  if (!element) return null;
  Util.trimSpacesFromNode(element);
  const serializer = new XMLSerializer();
  return Array.from(element.childNodes, (child) => serializer.serializeToString(child)).join("");
}

function authResultsJson(authResults: Element | null, name: string): string {
  const results: AuthResult[] = HTMLCollection2Array(authResults?.getElementsByTagName(name)).map((element) => ({
    domain: getFirstTextByTagName(element, "domain"),
    result: getFirstTextByTagName(element, "result"),
  }));
  return JSON.stringify(results);
}

function fileRow(fileName: string, document: XMLDocument): ReportFileRow {
  const dateRange = firstElement(document, "date_range");
  const policy = firstElement(document, "policy_published");
  return {
    file_name: fileName,
    version: getFirstTextByTagName(document, "version"),
    meta_org_name: getFirstTextByTagName(document, "org_name"),
    meta_email: getFirstTextByTagName(document, "email"),
    meta_report_id: getFirstTextByTagName(document, "report_id"),
    meta_begin: getFirstTextByTagName(dateRange, "begin"),
    meta_end: getFirstTextByTagName(dateRange, "end"),
    policy_domain: getFirstTextByTagName(policy, "domain"),
    policy_adkim: getFirstTextByTagName(policy, "adkim"),
    policy_aspf: getFirstTextByTagName(policy, "aspf"),
    policy_p: getFirstTextByTagName(policy, "p"),
    policy_sp: getFirstTextByTagName(policy, "sp"),
    policy_pct: getFirstTextByTagName(policy, "pct"),
    policy_fo: getFirstTextByTagName(policy, "fo"),
    created: new Date().toISOString(),
  };
}

function recordRow(record: Element, idRecord: number): ReportRecordRow {
  const row = firstElement(record, "row");
  const identifiers = firstElement(record, "identifiers");
  const authResults = firstElement(record, "auth_results");
  return {
    id_record: idRecord,
    row_source_ip: getFirstTextByTagName(row, "source_ip"),
    row_count: getFirstTextByTagName(row, "count"),
    eval_disposition: getFirstTextByTagName(row, "disposition"),
    eval_dkim: getFirstTextByTagName(row, "dkim"),
    eval_spf: getFirstTextByTagName(row, "spf"),
    eval_reason: getTrimmedXmlByTagName(row, "reason"),
    ids_header_from: getFirstTextByTagName(identifiers, "header_from"),
    ids_envelope_to: getFirstTextByTagName(identifiers, "envelope_to"),
    ids_envelope_from: getFirstTextByTagName(identifiers, "envelope_from"),
    results_dkim_json: authResultsJson(authResults, "dkim"),
    results_spf_json: authResultsJson(authResults, "spf"),
  };
}

/** The file row and one record row per `record` element at any depth, numbered in document order. */
export function analyzeReport(fileName: string, document: XMLDocument): AnalyzedReport {
  const reportFile = fileRow(fileName, document);
  const records = HTMLCollection2Array(document.getElementsByTagName("record"));
  return { reportFile, reportRecords: records.map((record, index) => recordRow(record, index + 1)) };
}
