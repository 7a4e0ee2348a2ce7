// Starting the program again while it runs: the later start hands over and ends, and the running
// window comes forward.
import { spawn } from "node:child_process";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { eventually, run, windowsOfClass } from "./desktop";
import { programPath, programPerSuite } from "./harness";

// The root's children, the top-most first.
async function stacking(): Promise<number[]> {
  const { out } = await run("xwininfo", ["-root", "-children"]);
  return [...out.matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((m) => parseInt(m[1], 16));
}

async function isAbove(upper: number, lower: number): Promise<boolean> {
  const order = await stacking();
  return order.indexOf(upper) !== -1 && order.indexOf(upper) < order.indexOf(lower);
}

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
    const other = spawn("xmessage", ["-geometry", "1000x800+0+0", "another program"]);
    try {
      expect(await eventually(async () => (await windowsOfClass("Xmessage")).length === 1)).toBe(true);
      const [cover] = await windowsOfClass("Xmessage");
      expect(await eventually(() => isAbove(cover, main))).toBe(true);

      expect((await run(programPath, [], suite.home.env)).code).toBe(0);
      expect(await eventually(() => isAbove(main, cover))).toBe(true);
    } finally {
      other.kill();
    }
  });
});
