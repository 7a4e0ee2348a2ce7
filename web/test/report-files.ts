// Report texts and files as receivers send them, broken ones and hostile ones included. The page's
// suites run them in Node and, in e2e/, in the program's own web view, whose parser and
// decompression differ from Node's.
import { constants, crc32, deflateRawSync, gzipSync } from "node:zlib";

import { MAX_EXPANDED_BYTES as LIMIT_BYTES } from "../src/foundation/archive-texts";
import { MAX_REPORT_MARKUP, MAX_REPORT_RECORDS, TOO_MANY_RECORDS, TOO_MUCH_MARKUP } from "../src/report/report-bounds";
import { DOCUMENT_TYPE_REFUSED } from "../src/report/report-parser";
import { declaredReportXml, encodedReportBytes, encodedReports } from "./report-encodings";
import { reportXml } from "./report-xml";
import type { ReportSummary } from "./report-summary";
import { makeZip, type Deflated } from "./zip-writer";

export const BOM = "\ufeff";

export interface TextCase {
  name: string;
  text: string;
  /** The exact refusal, any parser message (`true`), or the report it holds. */
  expected: { error: string | true } | Exclude<ReportSummary, { error: string }>;
}

// Ten levels of entities, each ten of the one below: 637 bytes that stand for 10^9 characters.
export function nestedEntities(): string {
  const levels = Array.from({ length: 9 }, (_, n) => `<!ENTITY l${n + 1} "${`&l${n};`.repeat(10)}">`);
  return `<?xml version="1.0"?>\n<!DOCTYPE feedback [\n<!ENTITY l0 "lol">\n${levels.join("\n")}\n]>\n<feedback><report_metadata><org_name>&l9;</org_name></report_metadata></feedback>`;
}

const plain = reportXml({ org: "Receiver", reportId: "r-1", records: 2 });
const plainSummary = { org: "Receiver", reportId: "r-1", domain: "example.org", records: 2, firstSourceIp: "10.0.0.0" };

export const textCases: TextCase[] = [
  { name: "a receiver's report", text: plain, expected: plainSummary },
  { name: "a report behind a byte-order mark", text: BOM + plain, expected: plainSummary },
  { name: "nested entity definitions", text: nestedEntities(), expected: { error: DOCUMENT_TYPE_REFUSED } },
  {
    name: "an external entity",
    text: '<!DOCTYPE f [<!ENTITY x SYSTEM "file:///etc/hostname">]><feedback><org_name>&x;</org_name></feedback>',
    expected: { error: DOCUMENT_TYPE_REFUSED },
  },
  {
    name: "a document type in lower case after the declaration and a comment",
    text: '<?xml version="1.0"?>\n<!-- from a receiver -->\n<!doctype feedback>\n<feedback/>',
    expected: { error: DOCUMENT_TYPE_REFUSED },
  },
  { name: "a document type behind a byte-order mark", text: `${BOM}<!DOCTYPE feedback><feedback/>`, expected: { error: DOCUMENT_TYPE_REFUSED } },
  {
    name: "a declaration's text inside the document",
    text: "<feedback><!-- <!DOCTYPE x> --><report_metadata><org_name><![CDATA[<!DOCTYPE y>]]></org_name></report_metadata></feedback>",
    expected: { org: "<!DOCTYPE y>", reportId: null, domain: null, records: 0, firstSourceIp: null },
  },
  {
    name: "a report in the default namespace of DMARC 2.0",
    text: plain.replace("<feedback>", '<feedback xmlns="urn:ietf:params:xml:ns:dmarc-2.0">'),
    expected: plainSummary,
  },
  {
    name: "a report of thousands of records",
    text: reportXml({ org: "Big", reportId: "big-1", records: 2000 }),
    expected: { org: "Big", reportId: "big-1", domain: "example.org", records: 2000, firstSourceIp: "10.0.0.0" },
  },
  { name: "a report of one record more", text: `<feedback>${"<record/>".repeat(MAX_REPORT_RECORDS + 1)}</feedback>`, expected: { error: TOO_MANY_RECORDS } },
  {
    name: "a report of more markup than one may hold",
    text: `<feedback>${"<a/>".repeat(MAX_REPORT_MARKUP)}</feedback>`,
    expected: { error: TOO_MUCH_MARKUP },
  },
  { name: "an unclosed element", text: "<feedback><record></feedback>", expected: { error: true } },
  { name: "an empty text", text: "", expected: { error: true } },
  { name: "an entity that is not defined", text: "<feedback>&l9;</feedback>", expected: { error: true } },
];

export interface ArchiveCase {
  name: string;
  /** The file's name; its suffix tells the import how to load it. */
  file: string;
  kind: "gzip" | "zip";
  bytes: () => Uint8Array;
  /** The texts it holds, or a pattern of the load error that keeps it in its folder. */
  expected: { value: string[] } | { error: RegExp };
}

const MIB = 1024 * 1024;

/**
 * A raw deflate stream of `size` zero bytes, made without holding them: flushed blocks of a MiB of
 * zeros, each ending on a byte boundary and referring back only to zeros, then the rest, then an
 * empty final block. About a thousandth of its expanded size, as bombs are.
 */
export function zeros(size: number): Deflated {
  const flushed = (bytes: number) => deflateRawSync(Buffer.alloc(bytes), { finishFlush: constants.Z_SYNC_FLUSH });
  const block = flushed(MIB);
  const blocks = Array<Buffer>(Math.floor(size / MIB)).fill(block);
  const finalBlock = Buffer.from([0x03, 0x00]);
  return { deflated: Buffer.concat([...blocks, flushed(size % MIB), finalBlock]), size, crc: crc32OfZeros(size) };
}

function crc32OfZeros(size: number): number {
  const block = Buffer.alloc(MIB);
  let crc = 0;
  for (let n = 0; n < Math.floor(size / MIB); n++) crc = crc32(block, crc);
  return crc32(Buffer.alloc(size % MIB), crc);
}

export function gzipOfZeros(size: number): Uint8Array {
  const { deflated, crc } = zeros(size);
  const header = Buffer.from([0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3]);
  const trailer = Buffer.alloc(8);
  trailer.writeUInt32LE(crc, 0);
  trailer.writeUInt32LE(size % 2 ** 32, 4);
  return new Uint8Array(Buffer.concat([header, deflated, trailer]));
}

const gzipped = (content: string | Uint8Array) => new Uint8Array(gzipSync(content));
const joined = (...parts: (string | Uint8Array)[]) => new Uint8Array(Buffer.concat(parts.map((part) => Buffer.from(part))));
const halves = (text: string) => [text.slice(0, text.length / 2), text.slice(text.length / 2)];
const utf8 = (text: string) => Buffer.from(text);
const invalidUtf8 = Buffer.concat([utf8("<feedback>"), Buffer.from([0xff, 0xc3]), utf8("</feedback>")]);
const footer = "\r\n--\r\nScanned by the mail gateway\r\n";
/** The bytes with the one `fromEnd` bytes before their end changed, as a damaged copy holds them. */
const damagedAt = (bytes: Uint8Array, fromEnd: number) => {
  const copy = bytes.slice();
  copy[copy.length - fromEnd] ^= 0x5a;
  return copy;
};
// The trailer of a gzip member: its CRC-32, then its length.
const GZIP_CRC = 8;
const GZIP_LENGTH = 4;

export const TOO_LARGE = new RegExp(`RangeError \\(the report file expands to more than ${LIMIT_BYTES} bytes`);

const [, windows1252, utf16le, utf16be] = encodedReports;
const encodedReportText = (report: (typeof encodedReports)[number]) => declaredReportXml(report.declared, report.org, "encoded");
const encodedReport = (report: (typeof encodedReports)[number]) => encodedReportBytes(report, "encoded");
const unpairedSurrogate = joined(new Uint8Array([0xff, 0xfe]), Buffer.from("<feedback>\ud800</feedback>", "utf16le"));

const encodingCases: ArchiveCase[] = [
  ...encodedReports.map((report): ArchiveCase => ({
    name: `gzip of a report in ${report.encoding}`,
    file: `${report.encoding}.xml.gz`,
    kind: "gzip",
    bytes: () => gzipped(encodedReport(report)),
    expected: { value: [encodedReportText(report)] },
  })),
  {
    name: "ZIP of entries in windows-1252 and, stored, in UTF-16BE",
    file: "encodings.zip",
    kind: "zip",
    bytes: () =>
      makeZip([
        { name: "a.xml", content: encodedReport(windows1252) },
        { name: "b.xml", content: encodedReport(utf16be), method: "stored" },
      ]),
    expected: { value: [encodedReportText(windows1252), encodedReportText(utf16be)] },
  },
  {
    name: "gzip of a report in an encoding the decoder does not know",
    file: "unknown-encoding.xml.gz",
    kind: "gzip",
    bytes: () => gzipped(plain.replace('encoding="UTF-8"', 'encoding="x-vardeko-7"')),
    expected: { error: /the report declares the encoding "x-vardeko-7", which is not known/ },
  },
  {
    name: "ZIP entry of UTF-16 with an unpaired surrogate",
    file: "surrogate.zip",
    kind: "zip",
    bytes: () => makeZip([{ name: "r.xml", content: encodedReport(utf16le) }, { name: "s.xml", content: unpairedSurrogate }]),
    expected: { error: /^Error: the report holds bytes that are not valid in its encoding "UTF-16LE"$/ },
  },
];

export const archiveCases: ArchiveCase[] = [
  ...encodingCases,
  { name: "gzip of a report behind a byte-order mark", file: "bom.xml.gz", kind: "gzip", bytes: () => gzipped(BOM + plain), expected: { value: [plain] } },
  {
    name: "gzip of invalid UTF-8",
    file: "invalid.xml.gz",
    kind: "gzip",
    bytes: () => gzipped(invalidUtf8),
    expected: { value: ["<feedback>\ufffd\ufffd</feedback>"] },
  },
  { name: "gzip of a GiB, far past the limit", file: "bomb.xml.gz", kind: "gzip", bytes: () => gzipOfZeros(1024 * MIB), expected: { error: TOO_LARGE } },
  {
    name: "gzip of a report in three members",
    file: "members.xml.gz",
    kind: "gzip",
    bytes: () => joined(...[...halves(plain.slice(0, 100)), plain.slice(100)].map(gzipped)),
    expected: { value: [plain] },
  },
  {
    name: "gzip with a mail gateway's text after its stream",
    file: "footer.xml.gz",
    kind: "gzip",
    bytes: () => joined(gzipped(plain), footer),
    expected: { value: [plain] },
  },
  { name: "gzip with a stray line end after its stream", file: "stray.xml.gz", kind: "gzip", bytes: () => joined(gzipped(plain), "\n"), expected: { value: [plain] } },
  {
    name: "gzip whose trailer states another CRC-32",
    file: "crc.xml.gz",
    kind: "gzip",
    bytes: () => damagedAt(gzipped(plain), GZIP_CRC),
    expected: { error: /crc32 mismatch in gzip member/ },
  },
  {
    name: "gzip whose trailer states another length",
    file: "length.xml.gz",
    kind: "gzip",
    bytes: () => damagedAt(gzipped(plain), GZIP_LENGTH),
    expected: { error: /length mismatch in gzip member/ },
  },
  {
    name: "gzip whose first of two members states another CRC-32",
    file: "crc-first.xml.gz",
    kind: "gzip",
    bytes: () => joined(damagedAt(gzipped(halves(plain)[0]), GZIP_CRC), gzipped(halves(plain)[1])),
    expected: { error: /crc32 mismatch in gzip member/ },
  },
  {
    name: "gzip that states another CRC-32 before a mail gateway's text",
    file: "crc-footer.xml.gz",
    kind: "gzip",
    bytes: () => joined(damagedAt(gzipped(plain), GZIP_CRC), footer),
    expected: { error: /crc32 mismatch in gzip member/ },
  },
  {
    name: "gzip cut short inside its trailer",
    file: "cut.xml.gz",
    kind: "gzip",
    bytes: () => gzipped(plain).subarray(0, -3),
    expected: { error: /gzip member ends before its trailer/ },
  },
  {
    name: "gzip cut short before the end of its deflated data",
    file: "cut-data.xml.gz",
    kind: "gzip",
    bytes: () => gzipped(plain).subarray(0, -9),
    expected: { error: /gzip member ends before its trailer|unexpected EOF/ },
  },
  {
    name: "gzip cut short inside its header",
    file: "cut-header.xml.gz",
    kind: "gzip",
    bytes: () => gzipped(plain).subarray(0, 5),
    expected: { error: /gzip member ends before its trailer/ },
  },
  {
    name: "gzip with zero bytes after its second member",
    file: "padded.xml.gz",
    kind: "gzip",
    bytes: () => joined(...halves(plain).map(gzipped), new Uint8Array(512)),
    expected: { value: [plain] },
  },
  {
    name: "gzip of members that pass the limit together",
    file: "members-bomb.xml.gz",
    kind: "gzip",
    bytes: () => joined(gzipOfZeros(LIMIT_BYTES / 2), gzipOfZeros(LIMIT_BYTES / 2 + 1)),
    expected: { error: TOO_LARGE },
  },
  { name: "bytes that are no gzip stream", file: "plain.xml.gz", kind: "gzip", bytes: () => utf8(plain), expected: { error: /^\[Error\] \w*Error \(/ } },
  {
    name: "ZIP of several entries, XML and not",
    file: "several.zip",
    kind: "zip",
    bytes: () => makeZip([{ name: "a.xml", content: "a" }, { name: "readme.txt", content: "r" }, { name: "reports/b.xml", content: "b" }]),
    expected: { value: ["a", "b"] },
  },
  { name: "ZIP without XML entries", file: "none.zip", kind: "zip", bytes: () => makeZip([{ name: "readme.txt", content: "r" }]), expected: { value: [] } },
  {
    name: "ZIP of two entries of one name",
    file: "twins.zip",
    kind: "zip",
    bytes: () => makeZip([{ name: "report.xml", content: "first" }, { name: "report.xml", content: "second" }]),
    expected: { value: ["first", "second"] },
  },
  {
    name: "ZIP entry behind a byte-order mark",
    file: "bom.zip",
    kind: "zip",
    bytes: () => makeZip([{ name: "r.xml", content: BOM + plain }]),
    expected: { value: [plain] },
  },
  { name: "ZIP entry of invalid UTF-8", file: "invalid.zip", kind: "zip", bytes: () => makeZip([{ name: "r.xml", content: invalidUtf8 }]), expected: { value: ["<feedback>\ufffd\ufffd</feedback>"] } },
  {
    name: "ZIP of a stored entry in ZIP64 records",
    file: "zip64.zip",
    kind: "zip",
    bytes: () => makeZip([{ name: "r.xml", content: plain, method: "stored", zip64: true }], { zip64End: true }),
    expected: { value: [plain] },
  },
  {
    name: "ZIP with an archive comment that holds an end record's signature",
    file: "comment.zip",
    kind: "zip",
    bytes: () => makeZip([{ name: "r.xml", content: plain }], { comment: "PK\x05\x06 from a receiver, with room for a whole record" }),
    expected: { value: [plain] },
  },
  {
    name: "ZIP entry that states another CRC-32",
    file: "crc.zip",
    kind: "zip",
    bytes: () => makeZip([{ name: "a.xml", content: "a" }, { name: "r.xml", content: plain, statedCrc: 0x1234abcd }]),
    expected: { error: /^Error: crc32 mismatch in zip entry r\.xml$/ },
  },
  {
    name: "stored ZIP entry that states another CRC-32",
    file: "crc-stored.zip",
    kind: "zip",
    bytes: () => makeZip([{ name: "r.xml", content: plain, method: "stored", statedCrc: 0 }]),
    expected: { error: /^Error: crc32 mismatch in zip entry r\.xml$/ },
  },
  {
    name: "ZIP entry that states more than the limit",
    file: "states-much.zip",
    kind: "zip",
    bytes: () => makeZip([{ name: "r.xml", content: plain, statedSize: LIMIT_BYTES + 1 }]),
    expected: { error: TOO_LARGE },
  },
  {
    name: "ZIP entry that holds far more than it states",
    file: "states-little.zip",
    kind: "zip",
    bytes: () => makeZip([{ name: "r.xml", content: zeros(1024 * MIB), statedSize: 1000 }]),
    expected: { error: /another size than the 1000 bytes it states/ },
  },
  {
    name: "ZIP entries that pass the limit together",
    file: "together.zip",
    kind: "zip",
    bytes: () => makeZip(["a.xml", "b.xml"].map((name) => ({ name, content: zeros(LIMIT_BYTES / 2 + 1) }))),
    expected: { error: TOO_LARGE },
  },
  {
    name: "ZIP behind other bytes",
    file: "prefixed.zip",
    kind: "zip",
    bytes: () => joined("MZ self-extractor stub\n", makeZip([{ name: "a.xml", content: "a" }, { name: "r.xml", content: plain }])),
    expected: { value: ["a", plain] },
  },
  {
    name: "ZIP in ZIP64 records behind other bytes",
    file: "prefixed-zip64.zip",
    kind: "zip",
    bytes: () => joined(new Uint8Array(300), makeZip([{ name: "r.xml", content: plain, zip64: true }], { zip64End: true })),
    expected: { value: [plain] },
  },
  { name: "bytes that are no ZIP archive", file: "plain.zip", kind: "zip", bytes: () => utf8(plain), expected: { error: /no end of central directory record/ } },
];
