// Report files as they arrive in a source folder: receivers' reports in every form they come in, a
// report sent again, archives that hold no report, and files that are no reports at all. The page's
// suites and the end-to-end tests write them into their own folders.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { crc32, deflateRawSync } from "node:zlib";

import { HOUR_MS, setChangedAgo } from "./file-times";
import { reportXml, type RecordSpec, type ReportSpec } from "./report-xml";
import { makeZip } from "./zip-writer";

export const KESTREL_RECORDS: RecordSpec[] = [
  {
    ip: "192.0.2.10",
    count: 5,
    disposition: "none",
    dkim: "pass",
    spf: "pass",
    headerFrom: "harbour.example",
    auth: {
      dkim: [
        { domain: "harbour.example", result: "fail", selector: "k2023" },
        { domain: "lists.harbour.example", result: "pass", selector: "k2024" },
      ],
      spf: [{ domain: "harbour.example", result: "pass", scope: "mfrom" }],
    },
  },
  {
    ip: "198.51.100.20",
    count: 2,
    disposition: "none",
    dkim: "fail",
    spf: "fail",
    headerFrom: "lists.harbour.example",
    auth: {
      dkim: [{ domain: "lists.harbour.example", result: "fail", selector: "k2024" }],
      spf: [{ domain: "lists.harbour.example", result: "softfail", scope: "mfrom" }],
    },
  },
];

/** A receiver's report of two records, indented as receivers write them; its end carries a trailing blank. */
export const KESTREL: ReportSpec = {
  org: "Kestrel Mail Ltd.",
  email: "dmarc-reports@kestrel.example",
  contact: "https://kestrel.example/postmaster",
  reportId: "kestrel-2024-0611-07",
  begin: 1718064000,
  end: "1718150399 ",
  policy: { domain: "harbour.example", adkim: "r", aspf: "r", p: "none", pct: 100 },
  records: KESTREL_RECORDS,
  indented: true,
};

/** The same receiver and report id over the next day: a duplicate once the report above is stored. */
const KESTREL_RESENT: ReportSpec = {
  ...KESTREL,
  begin: 1718150400,
  end: "1718236799 ",
  records: [
    { ...KESTREL_RECORDS[0], count: 10 },
    { ...KESTREL_RECORDS[1], ip: "203.0.113.30", spf: "pass" },
  ],
};

/** The same report id again, its one record of empty elements and an address between line breaks. */
export const KESTREL_BLANK_VALUES: ReportSpec = {
  ...KESTREL,
  records: [{ ip: "\n   192.0.2.10\n", count: 0, disposition: "", dkim: "", spf: "", headerFrom: "", auth: { spf: [{ domain: "", result: "" }] } }],
};

/** A receiver that names itself by its host: an empty contact and subdomain policy, and symbols in the id. */
const TIDEPOOL: ReportSpec = {
  version: "1.0",
  org: "mx2.tidepool.example",
  email: "MAILER-DAEMON@mx2.tidepool.example",
  contact: "",
  reportId: "3f9c$1b2e=9a7d@mx2.tidepool.example",
  begin: 1718236800,
  end: 1718323200,
  policy: { domain: "harbour.example", adkim: "r", aspf: "r", p: "none", sp: "", pct: 100 },
  records: [
    {
      ip: "192.0.2.11",
      count: 1,
      disposition: "none",
      dkim: "fail",
      spf: "pass",
      headerFrom: "harbour.example",
      envelopeFrom: "harbour.example",
      auth: { spf: [{ domain: "harbour.example", scope: "mfrom", result: "pass" }] },
    },
  ],
  indented: true,
};

const lanternRecord = (ip: string): RecordSpec => ({
  ip,
  count: 1,
  disposition: "none",
  dkim: "fail",
  spf: "fail",
  headerFrom: "harbour.example",
  auth: { spf: [{ domain: "bounce.lantern.example", result: "pass" }] },
});

const LANTERN: ReportSpec = {
  org: "lantern.example",
  email: "noreply-dmarc@lantern.example",
  contact: "https://lantern.example/dmarc",
  reportId: "80417723395061129954",
  begin: 1718323200,
  end: 1718409599,
  policy: { domain: "harbour.example", adkim: "r", aspf: "r", p: "none", sp: "none", pct: 100 },
  records: [lanternRecord("203.0.113.7"), lanternRecord("203.0.113.8")],
  indented: true,
};

const NOTES = "Reports for harbour.example arrive in this folder.\n";

/** A gzip member as gzip(1) writes it, with the original file's name in its header. */
function gzipNamed(name: string, content: string | Uint8Array): Uint8Array {
  const data = Buffer.from(content);
  const header = Buffer.from([0x1f, 0x8b, 8, 0x08, 0x80, 0x7e, 0x68, 0x66, 0, 3]);
  const trailer = Buffer.alloc(8);
  trailer.writeUInt32LE(crc32(data), 0);
  trailer.writeUInt32LE(data.length, 4);
  return new Uint8Array(Buffer.concat([header, Buffer.from(`${name}\0`), deflateRawSync(data), trailer]));
}

const kestrel = reportXml(KESTREL);
const tidepool = "mx2.tidepool.example!harbour.example!1718236800!1718323200.xml";
const lantern = "lantern.example!harbour.example!1718323200!1718409599.xml";

const FILES = {
  "kestrel.xml": () => kestrel,
  "kestrel.xml.gz": () => gzipNamed("kestrel.xml", kestrel),
  "kestrel.xml.zip": () => makeZip([{ name: "kestrel.xml", content: kestrel }]),
  "kestrel.xml.gz.gz": () => gzipNamed("kestrel.xml.gz", gzipNamed("kestrel.xml", kestrel)),
  "kestrel-resent.xml": () => reportXml(KESTREL_RESENT),
  "kestrel-blank-values.xml": () => reportXml(KESTREL_BLANK_VALUES),
  "mx2.tidepool.example!harbour.example!1718236800!1718323200.xml": () => reportXml(TIDEPOOL),
  "mx2.tidepool.example!harbour.example!1718236800!1718323200.xml.gz": () => gzipNamed(tidepool, reportXml(TIDEPOOL)),
  "lantern.example!harbour.example!1718323200!1718409599.xml": () => reportXml(LANTERN),
  "lantern.example!harbour.example!1718323200!1718409599.zip": () => makeZip([{ name: lantern, content: reportXml(LANTERN) }]),
  "bad.xml": () => "",
  "bad.zip": () => makeZip([{ name: "bad.xml", content: "" }]),
  "notes.txt": () => NOTES,
  "notes.txt.gz": () => gzipNamed("notes.txt", NOTES),
  "notes.zip": () => makeZip([{ name: "notes.txt", content: NOTES }]),
  "empty.txt": () => "",
  NOTICE: () => "These files were written for the tests.\n",
  "NOTICE.md": () => "# Test files\n",
} as const;

export type FixtureName = keyof typeof FILES;
const FIXTURE_NAMES = Object.keys(FILES) as FixtureName[];

export const fixtureBytes = (name: FixtureName): Uint8Array => new Uint8Array(Buffer.from(FILES[name]()));
export const fixtureText = (name: FixtureName): string => Buffer.from(FILES[name]()).toString("utf8");

/** Writes the named files, or all of them, into `folder` under their names, as files that have lain there an hour; gives their paths. */
export function writeFixtures(folder: string, ...names: FixtureName[]): string[] {
  return (names.length > 0 ? names : FIXTURE_NAMES).map((name) => {
    const path = join(folder, name);
    writeFileSync(path, fixtureBytes(name));
    setChangedAgo(path, HOUR_MS);
    return path;
  });
}
