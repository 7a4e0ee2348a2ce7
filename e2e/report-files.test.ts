// The page's report parsing and archive code in the program's own web view, over the same
// report texts and files as the page's suites in Node: this engine's XML parser and decompression
// are the ones the user has.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { beforeAll, describe, expect, it } from "vitest";

import { archiveCases, textCases } from "../web/test/report-files";
import { programPerSuite, type TempHome } from "./harness";
import { inPage, injectImportModules, summarizeInPage } from "./import-modules";
import { grantFolders } from "./scope-file";

// A folder picked in the folder dialog before the program starts: the page reads nothing else.
const reportsIn = (home: TempHome) => join(home.path, "reports");

describe("report texts and files in the web view", () => {
  const suite = programPerSuite((home) => grantFolders(home, [reportsIn(home)]));
  let folder: string;
  beforeAll(async () => {
    await injectImportModules(suite.driver);
    folder = reportsIn(suite.home);
    mkdirSync(folder);
  });

  it.each(textCases)("parses $name", async ({ text, expected }) => {
    const summary = await summarizeInPage(suite.driver, text);
    if ("error" in expected && expected.error === true) expect(summary).toEqual({ error: expect.stringMatching(/\S/) });
    else expect(summary).toEqual(expected);
  });

  it.each(archiveCases)("expands $name", async ({ file, bytes, kind, expected }) => {
    const path = join(folder, file);
    writeFileSync(path, bytes());
    const result = await inPage<{ value?: string[]; error?: string }>(
      suite.driver,
      "return modules.FileUtil.tryLoadZippedTextFiles(args[0], args[1]);",
      path,
      kind,
    );
    if ("value" in expected) expect(result).toEqual(expected);
    else expect(result.error).toMatch(expected.error);
  });
});
