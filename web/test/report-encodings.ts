// Reports in the encodings receivers write them in besides UTF-8, each holding characters outside
// ASCII: a typographic quote, an umlaut.
import { reportXml } from "./report-xml";

export interface EncodedReport {
  /** The encoding the bytes are in, as a warning names it. */
  encoding: string;
  /** What the XML declaration names. */
  declared: string;
  org: string;
  encode: (text: string) => Uint8Array;
}

// Where windows-1252 differs from ISO-8859-1: the printable characters it puts at 0x80 to 0x9f.
const WINDOWS_1252_EXTRA: Record<string, number> = { "€": 0x80, "‘": 0x91, "’": 0x92, "“": 0x93, "”": 0x94, "–": 0x96 };

function singleBytes(text: string, extra: Record<string, number> = {}): Uint8Array {
  return Uint8Array.from(text, (char) => {
    const byte = extra[char] ?? char.charCodeAt(0);
    if (byte > 0xff || (byte >= 0x80 && byte < 0xa0 && !(char in extra))) throw new Error(`no single byte for ${char}`);
    return byte;
  });
}

const utf16le = (text: string) => new Uint8Array(Buffer.from(`\ufeff${text}`, "utf16le"));
const utf16be = (text: string) => new Uint8Array(Buffer.from(`\ufeff${text}`, "utf16le").swap16());

export const encodedReports: EncodedReport[] = [
  { encoding: "ISO-8859-1", declared: "ISO-8859-1", org: "Grüße aus Köln", encode: (text) => singleBytes(text) },
  { encoding: "windows-1252", declared: "windows-1252", org: "‘Mail’ Müller – “Relay”", encode: (text) => singleBytes(text, WINDOWS_1252_EXTRA) },
  { encoding: "UTF-16LE", declared: "UTF-16", org: "‘Mail’ Müller", encode: utf16le },
  { encoding: "UTF-16BE", declared: "UTF-16", org: "‘Mail’ Müller", encode: utf16be },
];

/** The report's text as it declares its encoding; in `declared`'s bytes it is the report's file. */
export const declaredReportXml = (declared: string, org: string, reportId: string) =>
  reportXml({ org, reportId }).replace('encoding="UTF-8"', `encoding="${declared}"`);

export const encodedReportBytes = ({ declared, org, encode }: EncodedReport, reportId: string) =>
  encode(declaredReportXml(declared, org, reportId));
