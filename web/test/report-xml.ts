// DMARC aggregate reports for tests and benchmarks, written from what they are to say. Values are
// written as they stand (an entity reference stays one); "" gives an empty element, a missing value
// no element at all.

type Value = string | number | undefined;

export interface AuthResult {
  domain?: string;
  result?: string;
  selector?: string;
  scope?: string;
}

export interface RecordSpec {
  ip?: string;
  count?: Value;
  disposition?: string;
  dkim?: string;
  spf?: string;
  /** The evaluated policy's reason, as markup. */
  reason?: string;
  headerFrom?: string;
  envelopeFrom?: string;
  envelopeTo?: string;
  /** The authentication results; without them the record has no auth_results element. */
  auth?: { dkim?: AuthResult[]; spf?: AuthResult[] };
}

export interface PolicySpec {
  domain?: string;
  adkim?: string;
  aspf?: string;
  p?: string;
  sp?: string;
  pct?: Value;
  fo?: string;
}

export interface ReportSpec {
  version?: string;
  org?: string;
  email?: string;
  /** The metadata's extra contact information. */
  contact?: string;
  reportId?: string;
  begin?: Value;
  end?: Value;
  policy?: PolicySpec;
  /** The records, or how many of one kind, each from its own source address. */
  records?: number | RecordSpec[];
  /** The default namespace of the root element. */
  namespace?: string;
  /** One element a line, indented two blanks a level, as most receivers write them. */
  indented?: boolean;
}

interface Element {
  name: string;
  attributes?: string;
  content: string | Element[];
}

const leaf = (name: string, value: Value): Element[] => (value === undefined ? [] : [{ name, content: String(value) }]);

function write(element: Element, depth: number, indented: boolean): string {
  const at = indented ? `\n${"  ".repeat(depth)}` : "";
  const open = `<${element.name}${element.attributes ?? ""}`;
  if (element.content.length === 0) return `${at}${open}/>`;
  if (typeof element.content === "string") return `${at}${open}>${element.content}</${element.name}>`;
  const inner = element.content.map((child) => write(child, depth + 1, indented)).join("");
  return `${at}${open}>${inner}${at}</${element.name}>`;
}

const authResult = (name: string) => (auth: AuthResult): Element => ({
  name,
  content: [...leaf("domain", auth.domain), ...leaf("selector", auth.selector), ...leaf("scope", auth.scope), ...leaf("result", auth.result)],
});

function recordElement(record: RecordSpec): Element {
  const evaluated = [...leaf("disposition", record.disposition), ...leaf("dkim", record.dkim), ...leaf("spf", record.spf), ...leaf("reason", record.reason)];
  const row = [...leaf("source_ip", record.ip), ...leaf("count", record.count), { name: "policy_evaluated", content: evaluated }];
  const identifiers = [...leaf("header_from", record.headerFrom), ...leaf("envelope_from", record.envelopeFrom), ...leaf("envelope_to", record.envelopeTo)];
  const auth = record.auth && [
    { name: "auth_results", content: [...(record.auth.dkim ?? []).map(authResult("dkim")), ...(record.auth.spf ?? []).map(authResult("spf"))] },
  ];
  return { name: "record", content: [{ name: "row", content: row }, { name: "identifiers", content: identifiers }, ...(auth ?? [])] };
}

/** The record of the counted kind: DKIM passes, SPF fails, from the `n`th address of 10.0.0.0/16. */
function countedRecord(n: number): RecordSpec {
  return {
    ip: `10.0.${Math.floor(n / 256)}.${n % 256}`,
    count: n + 1,
    disposition: "none",
    dkim: "pass",
    spf: "fail",
    headerFrom: "example.org",
    auth: { dkim: [{ domain: "example.org", result: "pass" }], spf: [{ domain: "mail.example.org", result: "fail" }] },
  };
}

const DEFAULT_POLICY: PolicySpec = { domain: "example.org", adkim: "r", aspf: "s", p: "none" };

export function reportXml(spec: ReportSpec): string {
  const { begin = 1700000000, end = 1700086399, policy = DEFAULT_POLICY, records = 1 } = spec;
  const metadata = [
    ...leaf("org_name", spec.org),
    ...leaf("email", spec.email),
    ...leaf("extra_contact_info", spec.contact),
    ...leaf("report_id", spec.reportId),
    { name: "date_range", content: [...leaf("begin", begin), ...leaf("end", end)] },
  ];
  const published = (["domain", "adkim", "aspf", "p", "sp", "pct", "fo"] as const).flatMap((name) => leaf(name, policy[name]));
  const recordSpecs = typeof records === "number" ? Array.from({ length: records }, (_, n) => countedRecord(n)) : records;
  const feedback: Element = {
    name: "feedback",
    attributes: spec.namespace === undefined ? undefined : ` xmlns="${spec.namespace}"`,
    content: [
      ...leaf("version", spec.version),
      { name: "report_metadata", content: metadata },
      { name: "policy_published", content: published },
      ...recordSpecs.map(recordElement),
    ],
  };
  const indented = spec.indented === true;
  return `<?xml version="1.0" encoding="UTF-8"?>\n${write(feedback, 0, indented).trimStart()}${indented ? "\n" : ""}`;
}
