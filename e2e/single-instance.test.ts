// Starting the program again while it runs: the later start hands over and ends, and the running
// window comes forward.
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { eventually, isAbove, openCoveringWindow, run, windowsOfClass } from "./desktop";
import { programPath, programPerSuite } from "./harness";

describe("a second start", () => {
  const suite = programPerSuite();

  it("ends with code 0 without opening a window or touching the log", async () => {
    const logs = join(suite.home.dataFolder, "logs");
    // Over the size limit: a start that set its log up would move the file aside.
    writeFileSync(join(logs, "vardeko.log"), "x".repeat(1_000_001));
    for (const args of [[], ["a|b", "|", "c"]]) {
      const second = await run(programPath, args, suite.home.env);
      expect(second.code).toBe(0);
      expect(second.out).toBe("");
      expect(await windowsOfClass("Vardeko")).toHaveLength(1);
    }
    expect(readdirSync(logs)).toEqual(["vardeko.log"]);
    // The running page may still be logging its start; its lines come after the file's old content.
    const log = readFileSync(join(logs, "vardeko.log"), "latin1");
    expect(log.slice(0, 1_000_002)).toMatch(/^x{1000001}(\[|$)/);
  });

  it("brings the running window in front of another program's window", async () => {
    const [main] = await windowsOfClass("Vardeko");
    const cover = await openCoveringWindow();
    try {
      expect(await eventually(() => isAbove(cover.window, main))).toBe(true);

      expect((await run(programPath, [], suite.home.env)).code).toBe(0);
      expect(await eventually(() => isAbove(main, cover.window))).toBe(true);
    } finally {
      cover.close();
    }
  });
});
