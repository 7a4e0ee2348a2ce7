// Files and folders dropped on the window: the page stays where it is, and what was dropped is the
// page's to read, in this run and the next.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { moveTo, pressAt, release, windowGeometry, windowsOfClass } from "./desktop";
import { homePerTest } from "./harness";
import { request } from "./page";

const dragSourcePath = resolve(process.cwd(), "../build/vardeko-drag-source");

// The drag source's window, and the lines it tells on standard output.
class DragSource {
  private readonly told: string[] = [];
  private readonly waiting: (() => void)[] = [];
  private readonly process: ChildProcess;

  constructor(paths: string[], env: NodeJS.ProcessEnv) {
    this.process = spawn(dragSourcePath, paths, { env, stdio: ["ignore", "pipe", "inherit"] });
    createInterface({ input: this.process.stdout! }).on("line", (line) => {
      this.told.push(line);
      for (const wake of this.waiting.splice(0)) wake();
    });
  }

  has(line: string): boolean {
    return this.told.includes(line);
  }

  /** Resolves with the first of the lines that the source tells (or told already). */
  async until(...lines: string[]): Promise<string> {
    for (;;) {
      const found = lines.find((line) => this.has(line));
      if (found) return found;
      await new Promise<void>((wake) => this.waiting.push(wake));
    }
  }

  end(): void {
    this.process.kill();
  }
}

// Drags from the source's corner of the screen to the middle of the window, as a person would: the
// pointer goes on moving over the window until the source tells `heard` (the window took the drag,
// or asked what it carries), then lets go. Gives how the drag ended.
async function dragOnto(source: DragSource, window: number, heard = "accepted"): Promise<string> {
  const target = await windowGeometry(window);
  const [x, y] = [target.x + target.width / 2, target.y + target.height / 2];
  await source.until("ready");
  await pressAt(60, 60);
  await moveTo(70, 70);
  const deadline = Date.now() + 30_000;
  for (let step = 0; !source.has(heard); step++) {
    if (Date.now() > deadline) throw new Error(`the window did not tell "${heard}" for the drag`);
    await moveTo(x + (step % 20), y);
  }
  // One more move: the window answers it with what it has learnt.
  await moveTo(x + 21, y);
  await release();
  return source.until("finished", "cancelled");
}

describe("a drop on the window", () => {
  const run = homePerTest();
  let outside: string;
  let source: DragSource | undefined;
  beforeEach(() => {
    // Outside every fixed scope: only the drop can grant it.
    outside = mkdtempSync(join(tmpdir(), "vardeko-dropped-"));
  });
  afterEach(() => {
    source?.end();
    source = undefined;
    rmSync(outside, { recursive: true, force: true });
  });

  const exists = (path: string) => request(run.program!.driver, "fs|exists", { path });

  it("grants a dropped file and a dropped folder with its tree, keeps the page and the grants", async () => {
    const file = join(outside, "report.xml");
    const folder = join(outside, "reports");
    const deep = join(folder, "2025", "03", "deep.xml");
    mkdirSync(join(folder, "2025", "03"), { recursive: true });
    writeFileSync(file, "<feedback/>");
    writeFileSync(deep, "<deep/>");
    const { driver } = await run.start();
    const page = await driver.getCurrentUrl();
    expect(await exists(file)).toEqual(["error", `forbidden path: ${file}`]);

    const [window] = await windowsOfClass("Vardeko");
    source = new DragSource([file, folder], run.home.env);
    expect(await dragOnto(source, window)).toBe("finished");

    expect(await driver.getCurrentUrl()).toBe(page);
    expect(await driver.executeScript("return document.getElementById('root') !== null")).toBe(true);
    const granted = async () => [await exists(file), await exists(deep)];
    expect(await granted()).toEqual([[true], [true]]);

    await run.stop();
    await run.start();
    expect(await granted()).toEqual([[true], [true]]);
  });

  // A link dragged from a browser or a mail offers its address as an address list, a Netscape
  // address and plain text; the window asks what it carries, and refuses it.
  it("refuses a dragged javascript: link, which never runs in the page", async () => {
    const file = join(outside, "report.xml");
    writeFileSync(file, "<feedback/>");
    const written = join(run.home.path, "written-by-the-link");
    const { driver } = await run.start();
    const page = await driver.getCurrentUrl();
    const script =
      `document.documentElement.dataset.dropped = "ran";` +
      `window.__VARDEKO_INVOKE__("fs|write_text_file", "{}", ${JSON.stringify(JSON.stringify({ path: encodeURIComponent(written), options: "{}" }))}, new Uint8Array([120]));` +
      `void 0`;
    const [window] = await windowsOfClass("Vardeko");
    source = new DragSource(["--link", `javascript:${script}`], run.home.env);
    expect(await dragOnto(source, window, "asked")).toBe("cancelled");
    source.end();

    // A drop of a file after it is taken as before.
    source = new DragSource([file], run.home.env);
    expect(await dragOnto(source, window)).toBe("finished");
    expect(await exists(file)).toEqual([true]);

    expect(await driver.getCurrentUrl()).toBe(page);
    expect(await driver.executeScript("return document.documentElement.dataset.dropped ?? null")).toBe(null);
    expect(existsSync(written)).toBe(false);
  });
});
