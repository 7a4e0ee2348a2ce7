// The program started as a user starts it: no driver attached, nothing driven, a temporary home
// whose settings the benchmark wrote. What the page does is read from the log file as it grows, each
// page line stamped with the moment it was seen there.
import { spawn } from "node:child_process";
import { closeSync, existsSync, mkdirSync, openSync, readSync, watch, type FSWatcher } from "node:fs";
import { join } from "node:path";

import { programPath, type TempHome } from "../e2e/harness";
import { pageLine, type LogLine } from "../e2e/summary-page";

export interface SeenLine extends LogLine {
  /** `performance.now()` when the line was first seen in the file. */
  at: number;
}

// The log file is read again each time its folder tells of a change, and at the latest after this
// long. Woken only by the writes, the benchmark takes next to nothing of the machine it measures,
// where a poll every few milliseconds took a few per cent of it and woke an idle processor each time.
const FALLBACK_MS = 100;
const WAIT_MS = 600_000;

/** Follows a log file from its start, also before it exists. */
class LogFollower {
  readonly lines: SeenLine[] = [];
  private offset = 0;
  private partial = "";
  private readonly buffer = Buffer.alloc(1 << 16);

  constructor(private readonly file: string) {}

  poll(): void {
    if (!existsSync(this.file)) return;
    const fd = openSync(this.file, "r");
    try {
      let text = "";
      for (let n; (n = readSync(fd, this.buffer, 0, this.buffer.length, this.offset)) > 0; this.offset += n)
        text += this.buffer.toString("utf8", 0, n);
      this.take(text);
    } finally {
      closeSync(fd);
    }
  }

  private take(text: string): void {
    const at = performance.now();
    const parts = (this.partial + text).split("\n");
    this.partial = parts.pop()!;
    for (const part of parts) {
      const line = pageLine(part);
      if (line) this.lines.push({ ...line, at });
    }
  }
}

export interface UserProgram {
  /** Resolves with the first page line, from the program's start on, that `matches` accepts. */
  waitForLine(matches: (message: string) => boolean): Promise<SeenLine>;
  /** The page's lines seen so far. */
  readonly lines: readonly SeenLine[];
  /** Asks the program to end as the desktop does at logout and waits until it has. */
  end(): Promise<void>;
}

/** Resolves at the next change in a folder, or after `FALLBACK_MS`. */
class FolderChanges {
  private readonly watcher: FSWatcher;
  // Each waiter wakes once, by a change or by its own timer.
  private readonly waiting = new Set<() => void>();

  constructor(folder: string) {
    this.watcher = watch(folder, () => [...this.waiting].forEach((wake) => wake()));
  }

  next(): Promise<void> {
    return new Promise((done) => {
      const wake = () => {
        clearTimeout(timer);
        this.waiting.delete(wake);
        done();
      };
      const timer = setTimeout(wake, FALLBACK_MS);
      this.waiting.add(wake);
    });
  }

  close(): void {
    this.watcher.close();
  }
}

export function startAsUser(home: TempHome, program = programPath): UserProgram {
  // Made beforehand so that it can be watched from the start; the program takes a folder it finds.
  const logFolder = join(home.dataFolder, "logs");
  mkdirSync(logFolder, { recursive: true });
  const log = new LogFollower(join(logFolder, "vardeko.log"));
  const changes = new FolderChanges(logFolder);
  const child = spawn(program, [], { env: home.env, stdio: "ignore" });
  const exited = new Promise<void>((done) => child.once("exit", () => done()));
  let running = true;
  exited.then(() => {
    running = false;
    changes.close();
  });

  async function waitForLine(matches: (message: string) => boolean): Promise<SeenLine> {
    const deadline = performance.now() + WAIT_MS;
    for (let seen = 0; ; ) {
      log.poll();
      for (; seen < log.lines.length; seen++) if (matches(log.lines[seen].message)) return log.lines[seen];
      if (!running) throw new Error("the program ended before the line came");
      if (performance.now() > deadline) throw new Error("the line did not come");
      await changes.next();
    }
  }

  return {
    waitForLine,
    get lines() {
      log.poll();
      return log.lines;
    },
    async end() {
      if (!running) return;
      child.kill("SIGTERM");
      const timeout = setTimeout(() => child.kill("SIGKILL"), 30_000);
      await exited;
      clearTimeout(timeout);
    },
  };
}
