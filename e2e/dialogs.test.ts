// The native folder and save dialogs, driven from the keyboard, and the file access they grant.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { pathToFileURL } from "node:url";

import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { focusWindowNamed, typeKeys } from "./desktop";
import { homePerTest, programPerSuite } from "./harness";
import { request, writeText } from "./page";
import { chooseFolder, pressUntilClosed, saveAs, typeFolder } from "./save-dialog";

const pickFolder = ["dialog|open", { options: { directory: true, recursive: true, canCreateDirectories: true } }] as const;
const pickFile = ["dialog|open", { options: { directory: false, multiple: false } }] as const;
const pickSavePath = [
  "dialog|save",
  { options: { canCreateDirectories: true, filters: [{ name: "CSV files", extensions: ["csv"] }] } },
] as const;

describe("the file dialogs", () => {
  const suite = programPerSuite();
  // Beside the temporary home, not in it: outside every folder the page may reach from the start.
  let outside: string;
  beforeEach(() => {
    outside = mkdtempSync(join(tmpdir(), "vardeko-e2e-outside-"));
  });
  afterEach(() => rmSync(outside, { recursive: true, force: true }));

  const listFolder = (path: string) => request(suite.driver, "fs|read_dir", { path });

  it.each([
    { options: pickFolder[1].options, chosen: (folder: string) => folder },
    { options: { ...pickFolder[1].options, multiple: true }, chosen: (folder: string) => [folder] },
  ])("grants the chosen folder with everything below it (several allowed: $options.multiple)", async ({ options, chosen }) => {
    mkdirSync(join(outside, "sub"));
    writeFileSync(join(outside, "sub", "report.xml"), "<feedback/>");
    expect(await listFolder(outside)).toEqual(["error", `forbidden path: ${outside}`]);

    const answer = request(suite.driver, "dialog|open", { options });
    await chooseFolder(outside);
    expect(await answer).toEqual([chosen(outside)]);

    expect(await listFolder(outside)).toEqual([[{ name: "sub", isDirectory: true, isFile: false, isSymlink: false }]]);
    expect(await listFolder(join(outside, "sub"))).toEqual([
      [{ name: "report.xml", isDirectory: false, isFile: true, isSymlink: false }],
    ]);
  });

  it("gives null for a cancelled folder dialog and grants nothing", async () => {
    const answer = request(suite.driver, ...pickFolder);
    await typeFolder(outside);
    // The first Escape may only close the location's list of completions; a second one left over
    // goes to the program's window, which ignores it.
    await typeKeys("Escape", "Escape");
    expect(await answer).toEqual([null]);
    expect(await listFolder(outside)).toEqual(["error", `forbidden path: ${outside}`]);
  });

  it("grants the file chosen in the open dialog, and not its folder", async () => {
    const chosen = join(outside, "report.xml");
    const sibling = join(outside, "other.xml");
    writeFileSync(chosen, "<feedback/>");
    writeFileSync(sibling, "<feedback/>");
    const readText = (path: string) => request(suite.driver, "fs|read_text_file", { path });
    expect(await readText(chosen)).toEqual(["error", `forbidden path: ${chosen}`]);

    const answer = request(suite.driver, ...pickFile);
    await focusWindowNamed("Open File");
    await typeKeys("ctrl+l", { text: chosen });
    await pressUntilClosed("Open File", "Return");
    expect(await answer).toEqual([chosen]);

    expect(await readText(chosen)).toEqual(["<feedback/>"]);
    expect(await readText(sibling)).toEqual(["error", `forbidden path: ${sibling}`]);
  });

  it("adds the filter's extension to a name typed without one and lets the page write that file", async () => {
    const chosen = join(outside, "report.csv");
    expect(await writeText(suite.driver, chosen, "x")).toEqual(["error", `forbidden path: ${chosen}`]);

    const answer = request(suite.driver, ...pickSavePath);
    await saveAs(join(outside, "report"));
    expect(await answer).toEqual([chosen]);

    expect(await writeText(suite.driver, chosen, "domain,count\nexample.org,3\n")).toEqual([null]);
    expect(readFileSync(chosen, "utf8")).toBe("domain,count\nexample.org,3\n");
    // Only the chosen file, not its folder.
    const other = join(outside, "other.csv");
    expect(await writeText(suite.driver, other, "x")).toEqual(["error", `forbidden path: ${other}`]);
  });
});

describe("the file dialogs and the desktop's recent files", () => {
  const run = homePerTest();

  // As another program notes a file it opened there.
  function noteRecentFile(listFile: string, file: string): void {
    const now = new Date().toISOString().replace(/\.\d+Z$/, "Z");
    const app = `<bookmark:application name="editor" exec="&apos;editor %u&apos;" modified="${now}" count="1"/>`;
    writeFileSync(
      listFile,
      `<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks" xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="${pathToFileURL(file).href}" added="${now}" modified="${now}" visited="${now}">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="text/plain"/><bookmark:applications>${app}</bookmark:applications></metadata></info>
  </bookmark>
</xbel>
`,
    );
  }

  it("keep neither a picked folder nor a chosen save path there, and leave what other programs noted", async () => {
    const listFile = join(run.home.env.XDG_DATA_HOME!, "recently-used.xbel");
    const picked = join(run.home.path, "reports");
    const othersFile = join(run.home.path, "notes.txt");
    mkdirSync(picked);
    mkdirSync(dirname(listFile), { recursive: true });
    writeFileSync(othersFile, "notes");
    noteRecentFile(listFile, othersFile);
    const { driver } = await run.start();
    const folder = request(driver, ...pickFolder);
    await chooseFolder(picked);
    expect(await folder).toEqual([picked]);
    const savePath = request(driver, ...pickSavePath);
    await saveAs(join(picked, "report"));
    expect(await savePath).toEqual([join(picked, "report.csv")]);
    // The list is written a moment after each change, at the latest when the program ends.
    await run.stop();
    const hrefs = [...readFileSync(listFile, "utf8").matchAll(/<bookmark href="([^"]*)"/g)].map((found) => found[1]);
    expect(hrefs).toEqual([pathToFileURL(othersFile).href]);
  });
});
