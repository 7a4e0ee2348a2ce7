import { describe, expect, it } from "vitest";

import { encodedReportBytes, encodedReports, declaredReportXml } from "../../test/report-encodings";
import {
  DECLARATION_BYTES,
  decodeReport,
  encodingOfBytes,
  encodingOfText,
  notValidIn,
  ReportTextDecoder,
  unknownEncoding,
  utf16WithoutMark,
} from "./report-encoding";

const bytes = (...parts: (string | number[])[]) =>
  new Uint8Array(parts.flatMap((part) => (typeof part === "string" ? [...Buffer.from(part, "latin1")] : part)));

const UTF8_MARK = [0xef, 0xbb, 0xbf];

describe("the encoding a report's start declares", () => {
  it.each([
    ["no declaration", bytes("<feedback/>"), undefined],
    ["a declaration without an encoding", bytes('<?xml version="1.0" standalone="yes"?><feedback/>'), undefined],
    ["UTF-8 declared", bytes('<?xml version="1.0" encoding="UTF-8"?>'), undefined],
    ["another label of UTF-8", bytes('<?xml version="1.0" encoding="utf8"?>'), undefined],
    ["UTF-8's byte-order mark before another declaration", bytes(UTF8_MARK, '<?xml version="1.0" encoding="windows-1252"?>'), undefined],
    ["windows-1252 declared", bytes('<?xml version="1.0" encoding="windows-1252"?>'), ["windows-1252", "windows-1252"]],
    ["ISO-8859-1 in single quotes", bytes("<?xml version='1.0' encoding='ISO-8859-1'?>"), ["ISO-8859-1", "windows-1252"]],
    ["an encoding amid XML's white space", bytes('<?xml\tversion = "1.0"\r\n encoding =\n"latin1" standalone="no"?>'), ["latin1", "windows-1252"]],
    ["an encoding in a comment after the declaration", bytes('<?xml version="1.0"?><!-- encoding="latin1" -->'), undefined],
    ["an encoding past the declaration's bytes", bytes(`<?xml${" ".repeat(DECLARATION_BYTES)}version="1.0" encoding="latin1"?>`), undefined],
    ["UTF-16's little-endian mark", bytes([0xff, 0xfe], "<\0"), ["UTF-16LE", "utf-16le"]],
    ["UTF-16's big-endian mark before a declaration of another", bytes([0xfe, 0xff], "\0<\0?"), ["UTF-16BE", "utf-16be"]],
  ])("%s", (_, head, expected) => {
    const encoding = encodingOfBytes(head);
    expect(encoding && [encoding.name, encoding.decoder.encoding]).toEqual(expected);
  });

  it.each([
    ["an encoding the decoder does not know", '<?xml version="1.0" encoding="x-vardeko-7"?>', unknownEncoding("x-vardeko-7")],
    ["an encoding that stands for none", '<?xml version="1.0" encoding="replacement"?>', unknownEncoding("replacement")],
    ["UTF-16 declared in single bytes", '<?xml version="1.0" encoding="UTF-16"?>', utf16WithoutMark("UTF-16")],
  ])("refuses %s, naming it", (_, head, failure) => {
    expect(() => encodingOfBytes(bytes(head))).toThrow(new Error(failure));
  });

  it("takes a text read as UTF-8 by its declaration, unless it begins with UTF-8's byte-order mark", () => {
    const declared = '<?xml version="1.0" encoding="windows-1252"?><feedback/>';
    expect(encodingOfText(declared)?.decoder.encoding).toBe("windows-1252");
    expect(encodingOfText(`\ufeff${declared}`)).toBeUndefined();
    expect(encodingOfText("<feedback/>")).toBeUndefined();
  });
});

describe("decoding a report in its encoding", () => {
  const inChunks = (all: Uint8Array, size: number) => {
    const decoder = new ReportTextDecoder();
    let text = "";
    for (let at = 0; at < all.length; at += size) text += decoder.decode(all.subarray(at, at + size));
    return text + decoder.end();
  };
  // A report of a few kilobytes, so that its text goes on past the bytes held for the declaration.
  const longReport = (report: (typeof encodedReports)[number]) => {
    const xml = declaredReportXml(report.declared, report.org, "r-1").replace("</feedback>", `<!--${"-".repeat(3000)}--></feedback>`);
    return [xml, report.encode(xml)] as const;
  };

  it.each(encodedReports)("reads $encoding whole and in chunks of any size", (report) => {
    const [xml, encoded] = longReport(report);
    expect(decodeReport(encoded)).toBe(xml);
    for (const size of [1, 3, 1000, DECLARATION_BYTES + 1]) expect(inChunks(encoded, size)).toBe(xml);
  });

  it("reads a report shorter than the declaration's bytes", () => {
    expect(decodeReport(encodedReportBytes(encodedReports[0], "short"))).toBe(declaredReportXml("ISO-8859-1", encodedReports[0].org, "short"));
  });

  it("reads UTF-8 as before: its byte-order mark dropped, malformed bytes replaced", () => {
    expect(inChunks(bytes(UTF8_MARK, "<a>", [0xff], "</a>"), 1)).toBe("<a>\ufffd</a>");
  });

  it.each([
    ["an unpaired surrogate", bytes([0xff, 0xfe], "<\0", [0x00, 0xd8], ">\0"), "UTF-16LE"],
    ["an odd byte at the end", bytes([0xfe, 0xff], "\0<\0a\0>", [0x00]), "UTF-16BE"],
    ["a lead byte of Shift_JIS before a blank", bytes('<?xml version="1.0" encoding="Shift_JIS"?><a>', [0x81], " </a>"), "Shift_JIS"],
  ])("fails on %s, naming the encoding", (_, encoded, name) => {
    expect(() => decodeReport(encoded)).toThrow(new Error(notValidIn(name)));
    expect(() => inChunks(encoded, 2)).toThrow(new Error(notValidIn(name)));
  });
});
