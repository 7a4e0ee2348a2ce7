// The native folder and save dialogs, driven from the keyboard, and the file access they grant.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { focusWindowNamed, typeKeys } from "./desktop";
import { programPerSuite } from "./harness";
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
