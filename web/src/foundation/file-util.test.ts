import { mkdirSync, mkdtempSync, readFileSync, rmSync, utimesSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { placeProgram, startHeadlessHost, type HeadlessHost } from "../../test/headless-host";
import { recordRequests, type Recording } from "../../test/recording-transport";
import { fixtureBytes, fixtureText, type FixtureName } from "../../test/report-fixtures";
import { declaredReportXml, encodedReportBytes, encodedReports, type EncodedReport } from "../../test/report-encodings";
import { HostDialog } from "../host";
import { MAX_EXPANDED_BYTES } from "./archive-texts";
import { FileUtil } from "./file-util";
import { notValidIn, unknownEncoding } from "./report-encoding";

const utf8 = (text: string) => new TextEncoder().encode(text);

describe("FileUtil.combine", () => {
  let constants: typeof globalThis.__VARDEKO__;
  beforeAll(() => {
    constants = globalThis.__VARDEKO__;
  });
  afterAll(() => {
    globalThis.__VARDEKO__ = constants;
  });

  it.each([
    ["\\", ["C:\\reports", "a.xml"], "C:\\reports\\a.xml"],
    ["\\", ["D:\\", "a.xml"], "D:\\a.xml"],
    ["\\", ["", "a.xml"], "a.xml"],
    ["\\", ["a/", "b"], "a/b"],
    ["\\", ["a", "\\b"], "a\\\\b"],
    ["\\", ["a", "", "b"], "a\\b"],
    ["/", [], ""],
    ["/", ["/home/me", "in", "a.xml"], "/home/me/in/a.xml"],
    ["/", ["/", "a.xml"], "/a.xml"],
  ])("with separator %j joins %j into %j", (pathSeparator, parts, path) => {
    globalThis.__VARDEKO__ = { windowLabel: "main", webviewLabel: "main", pathSeparator, pathDelimiter: ";" };
    expect(FileUtil.combine(...parts)).toBe(path);
  });
});

describe("FileUtil on the host's files", () => {
  let programFolder: string;
  let host: HeadlessHost;
  let folder: string;
  let requests: Recording;

  const place = (name: string, content: string | Uint8Array) => {
    const path = join(folder, name);
    writeFileSync(path, content);
    return path;
  };
  const placeFixture = (name: FixtureName) => place(name, fixtureBytes(name));

  beforeAll(async () => {
    programFolder = mkdtempSync(join(tmpdir(), "vardeko-program-"));
    host = startHeadlessHost(undefined, placeProgram(programFolder));
    requests = recordRequests(host.transport);
    folder = join(host.home, "reports");
    mkdirSync(join(folder, "sub.xml"), { recursive: true });
    await host.grantFolders(folder);
    mkdirSync(join(programFolder, "lang", "nested.json"), { recursive: true });
    writeFileSync(join(programFolder, "lang", "de.json"), '{"General":{"English":"Deutsch"}}');
  });
  afterAll(async () => {
    await host.dispose();
    rmSync(programFolder, { recursive: true, force: true });
  });

  it("lists the plain files of a folder, and throws the host's failure for a missing one", async () => {
    place("a.xml", "a");
    place("b.gz", "b");
    expect((await FileUtil.enumerateFiles(folder)).sort()).toEqual(["a.xml", "b.gz"]);
    await expect(FileUtil.enumerateFiles(join(folder, "missing"))).rejects.toBeTypeOf("string");
  });

  it("loads text files, and reports a missing one by an empty record", async () => {
    expect(await FileUtil.tryLoadTextFile(place("t.xml", "<feedback>ä</feedback>"))).toEqual({ text: "<feedback>ä</feedback>" });
    expect(await FileUtil.tryLoadTextFile(place("empty.xml", ""))).toEqual({ text: "" });
    expect(await FileUtil.tryLoadTextFile(join(folder, "gone.xml"))).toEqual({});
    const { error } = await FileUtil.tryLoadTextFile(place("latin1.xml", new Uint8Array([0x3c, 0xe4, 0x3e])));
    expect(error).toBeTypeOf("string");
  });

  describe("in the encoding a report declares", () => {
    const [latin1, windows1252, , utf16be] = encodedReports;
    const asRead = (report: EncodedReport) => declaredReportXml(report.declared, report.org, "r");
    const readText = ["fs|exists", "fs|read_text_file"];

    it.each([
      ["UTF-8", utf8(declaredReportXml("UTF-8", windows1252.org, "r")), declaredReportXml("UTF-8", windows1252.org, "r"), readText],
      ["ISO-8859-1", encodedReportBytes(latin1, "r"), asRead(latin1), [...readText, "fs|read_file"]],
      ["windows-1252", encodedReportBytes(windows1252, "r"), asRead(windows1252), [...readText, "fs|read_file"]],
      ["UTF-16BE", encodedReportBytes(utf16be, "r"), asRead(utf16be), [...readText, "fs|read_file"]],
      // "Ã¼" in ISO-8859-1 is "ü" in UTF-8: the declaration decides.
      ["ISO-8859-1 whose bytes are valid UTF-8 too", latin1.encode(declaredReportXml("ISO-8859-1", "Ã¼", "r")), declaredReportXml("ISO-8859-1", "Ã¼", "r"), readText],
    ])("loads a report in %s with the requests it needs", async (_, bytes, text, requested) => {
      const path = place("encoded.xml", bytes);
      requests.clear();
      expect(await FileUtil.tryLoadTextFile(path)).toEqual({ text });
      expect(requests.names()).toEqual(requested);
    });

    it.each([
      ["bytes not valid in UTF-8 where no other encoding is declared", latin1.encode("<feedback>\u00e4</feedback>"), null],
      ["an encoding the decoder does not know", latin1.encode('<?xml version="1.0" encoding="x-vardeko-7"?><feedback>\u00e4</feedback>'), unknownEncoding("x-vardeko-7")],
      ["an encoding the decoder does not know, in ASCII", utf8('<?xml version="1.0" encoding="x-vardeko-7"?><feedback/>'), unknownEncoding("x-vardeko-7")],
      ["UTF-16 with an unpaired surrogate", utf16be.encode("<feedback>\ud800</feedback>"), notValidIn("UTF-16BE")],
    ])("fails on %s, naming the encoding", async (_, bytes, failure) => {
      const path = place("unreadable.xml", bytes);
      const hostFailure = `failed to read file as text at path: ${path} with error: stream did not contain valid UTF-8`;
      expect(await FileUtil.tryLoadTextFile(path)).toEqual({ error: failure === null ? hostFailure : `[Error] Error (${failure})` });
    });
  });

  it.each([
    ["two-byte characters past the limit in bytes, not in characters", "é".repeat(MAX_EXPANDED_BYTES / 2) + "a", false],
    ["four-byte characters at the limit", "😀".repeat(MAX_EXPANDED_BYTES / 4), true],
  ])("loads a text file of %s only within the limit of one report file", async (_, text, loads) => {
    const path = place("large.xml", text);
    const loaded = await FileUtil.tryLoadTextFile(path);
    if (loads) expect(loaded.text === text).toBe(true);
    else
      expect(loaded).toEqual({
        error: `failed to read file as text at path: ${path} with error: the file holds more than ${MAX_EXPANDED_BYTES} bytes, the most a file read whole may hold`,
      });
  }, 60_000);

  it("expands gzip and ZIP report files", async () => {
    const plain = fixtureText("kestrel.xml");
    expect(await FileUtil.tryLoadZippedTextFiles(placeFixture("kestrel.xml.gz"), "gzip")).toEqual({ value: [plain] });
    expect(await FileUtil.tryLoadZippedTextFiles(placeFixture("kestrel.xml.zip"), "zip")).toEqual({ value: [plain] });
    expect(await FileUtil.tryLoadZippedTextFiles(placeFixture("notes.zip"), "zip")).toEqual({ value: [] });
    const bom = place("bom.xml.gz", gzipSync("\ufeff<feedback/>"));
    expect(await FileUtil.tryLoadZippedTextFiles(bom, "gzip")).toEqual({ value: ["<feedback/>"] });
  });

  it("reports files that are no archive by an error record", async () => {
    const plain = placeFixture("kestrel.xml");
    expect((await FileUtil.tryLoadZippedTextFiles(plain, "gzip")).error).toMatch(/^\[Error\] \w*Error \(/);
    expect((await FileUtil.tryLoadZippedTextFiles(plain, "zip")).error).toMatch(/^\[Error\] Error \(/);
  });

  it("marks the failure of a compressed file whose bytes end too soon", async () => {
    const cut = place("cut.xml.gz", fixtureBytes("kestrel.xml.gz").subarray(0, 30));
    expect(await FileUtil.tryLoadZippedTextFiles(cut, "gzip")).toEqual({ error: expect.stringMatching(/^\[Error\] Error \(/), cutShort: true });
    expect(await FileUtil.tryLoadZippedTextFiles(placeFixture("kestrel.xml"), "gzip")).not.toHaveProperty("cutShort");
  });

  it("gives a file's size and modification time, and the host's text for a missing one", async () => {
    const path = place("stat.xml", "four");
    utimesSync(path, 1_700_000_000, 1_700_000_000.5);
    expect(await FileUtil.tryStatFile(path)).toEqual({ value: { size: 4, mtimeMs: 1_700_000_000_500 } });
    expect((await FileUtil.tryStatFile(join(folder, "gone.xml"))).error).toMatch(/^failed to open file at path: /);
  });

  it("does not read a compressed file that does not exist", async () => {
    requests.clear();
    expect(await FileUtil.tryLoadZippedTextFiles(join(folder, "gone.gz"), "gzip")).toEqual({});
    expect(requests.names()).toEqual(["fs|exists"]);
  });

  it("moves files, and reports a vanished source with the host's text", async () => {
    const from = place("move.xml", "m");
    const to = join(folder, "sub.xml", "move.xml");
    expect(await FileUtil.moveFile(from, to)).toEqual({ value: to });
    expect([existsSync(from), readFileSync(to, "utf8")]).toEqual([false, "m"]);
    const { error } = await FileUtil.moveFile(from, to);
    expect(error).toBeTypeOf("string");
    expect(error).not.toMatch(/^\[/);
  });

  it("saves the text's bytes exactly to the path chosen in the save dialog, and throws when the host refuses", async () => {
    const path = join(folder, "export.csv");
    await expect(FileUtil.trySaveTextFile(path, "x")).rejects.toBe(`forbidden path: ${path}`);
    host.control({ script: { pickSavePath: path } });
    expect(await HostDialog.pickSavePath([])).toBe(path);
    await FileUtil.trySaveTextFile(path, '"a"\r\n"€"');
    expect(readFileSync(path)).toEqual(Buffer.from('"a"\r\n"€"', "utf8"));
    const outside = join(tmpdir(), "vardeko-outside-every-scope.csv");
    await expect(FileUtil.trySaveTextFile(outside, "x")).rejects.toBe(`forbidden path: ${outside}`);
  });

  it("lists and loads the program's resource files", async () => {
    expect(await FileUtil.enumerateResources("lang")).toEqual({ resources: ["de.json"] });
    expect(await FileUtil.tryLoadTextResource("lang/de.json")).toEqual({ text: '{"General":{"English":"Deutsch"}}' });
    expect(await FileUtil.tryLoadTextResource("lang/fr.json")).toEqual({});
  });

  it("names resource failures by their type and text", async () => {
    const { error } = await FileUtil.enumerateResources("missing");
    expect(error).toMatch(/^\[enumerateResources\] Exception string : ./);
    const loaded = await FileUtil.tryLoadTextResource("lang/nested.json");
    expect(loaded.error).toMatch(/^\[tryLoadTextResource\] Exception string : ./);
  });
});
