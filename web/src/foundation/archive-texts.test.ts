import { gzipSync } from "node:zlib";
import JSZip from "jszip";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { recordRequests, type Recording } from "../../test/recording-transport";
import { archiveCases, gzipOfZeros, TOO_LARGE, zeros } from "../../test/report-files";
import { fixtureBytes, fixtureText } from "../../test/report-fixtures";
import { makeZip } from "../../test/zip-writer";
import { expandZippedTexts, gunzipText, MAX_EXPANDED_BYTES } from "./archive-texts";
import { CutShortError } from "./cut-short";
import { Util } from "./util";

async function zipOf(entries: Record<string, string | null>): Promise<Uint8Array> {
  const zip = new JSZip();
  for (const [name, text] of Object.entries(entries)) {
    if (text === null) zip.folder(name);
    else zip.file(name, text);
  }
  return zip.generateAsync({ type: "uint8array", compression: "DEFLATE" });
}

// States a wrong uncompressed size for the entry in the central directory, so that reading it fails.
function misstateSize(archive: Uint8Array, name: string): Uint8Array {
  const bytes = archive.slice();
  const view = new DataView(bytes.buffer);
  for (let at = 0; at + 46 <= bytes.length; at++) {
    if (view.getUint32(at, true) !== 0x02014b50) continue;
    const nameLength = view.getUint16(at + 28, true);
    if (new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength)) !== name) continue;
    view.setUint32(at + 24, view.getUint32(at + 24, true) + 1, true);
    return bytes;
  }
  throw new Error(`no entry ${name}`);
}

// As the file helper reports them: a failure carried as its readable text.
async function expanded(bytes: Uint8Array, kind: "gzip" | "zip") {
  try {
    return kind === "gzip" ? { value: [await gunzipText(bytes)] } : await expandZippedTexts(bytes);
  } catch (error) {
    return { error: Util.errorInfo(error) };
  }
}

describe("compressed report files, hostile ones included", () => {
  let log: Recording;
  beforeEach(() => {
    log = recordRequests();
  });
  afterEach(() => log.restore());

  it.each(archiveCases)("$name", async ({ bytes, kind, expected }) => {
    const result = await expanded(bytes(), kind);
    if ("value" in expected) expect(result).toEqual(expected);
    else expect(result.error).toMatch(expected.error);
  }, 60_000);

  it.each([
    ["gzip", gzipOfZeros],
    ["zip", (size: number) => makeZip([{ name: "r.xml", content: zeros(size) }])],
  ] as const)("%s expands to exactly the limit, and not a byte more", async (kind, compress) => {
    const atLimit = await expanded(compress(MAX_EXPANDED_BYTES), kind);
    expect(atLimit.value?.[0]).toHaveLength(MAX_EXPANDED_BYTES);
    expect((await expanded(compress(MAX_EXPANDED_BYTES + 1), kind)).error).toMatch(TOO_LARGE);
  }, 60_000);

  it("reads no entry after the one that passes the limit", async () => {
    const archive = makeZip([
      { name: "a.xml", content: "a", statedSize: MAX_EXPANDED_BYTES + 1 },
      { name: "b.xml", content: "b" },
    ]);
    await expect(expandZippedTexts(archive)).rejects.toBeInstanceOf(RangeError);
    expect(log.logLines().map((line) => line.message)).toEqual(["[expandZippedTexts] expands file [a.xml]"]);
  });
});

describe("gzip report files", () => {
  it.each([
    ["mx2.tidepool.example!harbour.example!1718236800!1718323200.xml.gz", "mx2.tidepool.example!harbour.example!1718236800!1718323200.xml"],
    ["kestrel.xml.gz", "kestrel.xml"],
    ["notes.txt.gz", "notes.txt"],
  ] as const)("%s expands to its text", async (compressed, plain) => {
    expect(await gunzipText(fixtureBytes(compressed))).toBe(fixtureText(plain));
  });

  it("drops a leading byte-order mark and replaces malformed bytes", async () => {
    const bytes = new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode("<feedback/>"), 0xff]);
    expect(await gunzipText(new Uint8Array(gzipSync(bytes)))).toBe("<feedback/>\ufffd");
  });

  it("fails on bytes that are no gzip stream", async () => {
    await expect(gunzipText(fixtureBytes("kestrel.xml"))).rejects.toBeInstanceOf(Error);
  });
});

// Such a failure is what a file still being written gives, and the import leaves the file for later.
describe("compressed files cut short", () => {
  const text = fixtureText("kestrel.xml");
  const gzip = new Uint8Array(gzipSync(text));
  const twoMembers = new Uint8Array(Buffer.concat([gzipSync(text.slice(0, 100)), gzipSync(text.slice(100))]));
  const zip = makeZip([{ name: "a.xml", content: text }, { name: "b.xml", content: text }]);
  const expand = (kind: "gzip" | "zip", bytes: Uint8Array) => (kind === "gzip" ? gunzipText(bytes) : expandZippedTexts(bytes));

  it.each([
    ["an empty gzip file", "gzip", new Uint8Array()],
    ["gzip inside its signature", "gzip", gzip.subarray(0, 2)],
    ["gzip inside its header", "gzip", gzip.subarray(0, 5)],
    ["gzip inside its deflated data", "gzip", gzip.subarray(0, gzip.length / 2)],
    ["gzip before the last byte of its deflated data", "gzip", gzip.subarray(0, -9)],
    ["gzip inside its trailer", "gzip", gzip.subarray(0, -3)],
    ["gzip inside its second member", "gzip", twoMembers.subarray(0, -20)],
    ["an empty ZIP file", "zip", new Uint8Array()],
    ["ZIP inside its second entry", "zip", zip.subarray(0, zip.length / 2)],
    ["ZIP inside its end record", "zip", zip.subarray(0, -10)],
  ] as const)("%s fails as cut short", async (_, kind, bytes) => {
    await expect(expand(kind, bytes)).rejects.toBeInstanceOf(CutShortError);
  });

  it.each(["crc.xml.gz", "length.xml.gz", "plain.xml.gz"])("%s, damaged but whole, does not", async (file) => {
    const damaged = archiveCases.find((c) => c.file === file)!;
    const failure = await gunzipText(damaged.bytes()).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect(failure).not.toBeInstanceOf(CutShortError);
  });
});

describe("ZIP report archives", () => {
  let log: Recording;
  beforeEach(() => {
    log = recordRequests();
  });
  afterEach(() => log.restore());

  it.each([
    ["lantern.example!harbour.example!1718323200!1718409599.zip", [fixtureText("lantern.example!harbour.example!1718323200!1718409599.xml")]],
    ["kestrel.xml.zip", [fixtureText("kestrel.xml")]],
    ["bad.zip", [""]],
    ["notes.zip", []],
  ] as const)("%s gives its XML entries' texts", async (archive, texts) => {
    expect(await expandZippedTexts(fixtureBytes(archive))).toEqual({ value: texts });
  });

  it("takes every file entry whose path holds .xml in lower case, in archive order", async () => {
    const archive = await zipOf({
      "x.xml": "x",
      "X.XML": "upper",
      "notes.xml.txt": "notes",
      "d.txt": "d",
      "folder.xml": null,
      "reports/b.xml": "b",
    });
    expect(await expandZippedTexts(archive)).toEqual({ value: ["x", "notes", "b"] });
    expect(log.logLines()).toEqual([
      { level: 3, message: "[expandZippedTexts] expands file [x.xml]" },
      { level: 3, message: "[expandZippedTexts] expands file [notes.xml.txt]" },
      { level: 3, message: "[expandZippedTexts] expands file [reports/b.xml]" },
    ]);
  });

  it("makes the whole archive an error when one entry cannot be read, and goes on with the rest", async () => {
    const archive = misstateSize(await zipOf({ "a.xml": "a", "b.xml": "b", "c.xml": "c" }), "b.xml");
    const result = await expandZippedTexts(archive);
    expect(result.value).toEqual(["a", "c"]);
    expect(result.error).toMatch(/^Error: /);
    expect(log.logLines().map((line) => [line.level, line.message])).toEqual([
      [3, "[expandZippedTexts] expands file [a.xml]"],
      [3, "[expandZippedTexts] expands file [b.xml]"],
      [4, `[expandZippedTexts] error getting file: ${result.error}`],
      [3, "[expandZippedTexts] expands file [c.xml]"],
    ]);
  });

  it("joins the failures of several entries", async () => {
    const archive = misstateSize(misstateSize(await zipOf({ "a.xml": "a", "b.xml": "b" }), "a.xml"), "b.xml");
    const { error } = await expandZippedTexts(archive);
    expect(error?.split(" , ")).toHaveLength(2);
  });

  it("fails on bytes that are no ZIP archive", async () => {
    await expect(expandZippedTexts(fixtureBytes("kestrel.xml.gz"))).rejects.toBeInstanceOf(Error);
  });
});
