// Starts the real program under the WebKit WebDriver with a temporary home, and drives its page.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { Builder, Capabilities, type WebDriver } from "selenium-webdriver";
import { afterAll, afterEach, beforeAll, beforeEach } from "vitest";

export const programPath = resolve(process.env.VARDEKO_PROGRAM ?? join(process.cwd(), "../build/vardeko"));

export interface TempHome {
  path: string;
  configFolder: string;
  dataFolder: string;
  env: NodeJS.ProcessEnv;
  remove(): void;
}

export function makeTempHome(): TempHome {
  const path = mkdtempSync(join(tmpdir(), "vardeko-e2e-"));
  const env = {
    ...process.env,
    HOME: path,
    XDG_CONFIG_HOME: join(path, ".config"),
    XDG_DATA_HOME: join(path, ".local/share"),
    XDG_CACHE_HOME: join(path, ".cache"),
    XDG_RUNTIME_DIR: join(path, "run"),
    GSETTINGS_BACKEND: "memory",
    // No session bus: without it neither an accessibility bus nor a bus left over by an earlier run
    // reaches the web process's sandbox.
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(path, "run", "no-bus")}`,
    NO_AT_BRIDGE: "1",
    // Nothing of the GPU stack outlives the program in the home that is about to be removed.
    MESA_SHADER_CACHE_DISABLE: "true",
  };
  mkdirSync(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
  return {
    path,
    configFolder: join(env.XDG_CONFIG_HOME, "com.tobrel.vardeko"),
    dataFolder: join(env.XDG_DATA_HOME, "com.tobrel.vardeko"),
    env,
    // The web view's helper processes may still be writing their caches for a moment.
    remove: () => rmSync(path, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }),
  };
}

function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => (typeof address === "object" && address ? done(address.port) : fail(new Error("no port"))));
    });
  });
}

async function waitForDriver(url: string, driver: ChildProcess): Promise<void> {
  for (let attempt = 0; attempt < 100; attempt++) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended with ${driver.exitCode}`);
    try {
      if ((await fetch(`${url}/status`)).ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

function childrenOf(pid: number): number[] {
  try {
    return execFileSync("pgrep", ["-P", String(pid)]).toString().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

// The program is the driver's child, or its wrapper's; the web view's helper processes end with it.
function programProcesses(driver: number, wrapped: boolean): number[] {
  const children = childrenOf(driver);
  return wrapped ? [...children, ...children.flatMap(childrenOf)] : children;
}

const isRunning = (pid: number) => existsSync(`/proc/${pid}`);

export async function waitUntil(condition: () => boolean, failure: string, timeoutMs = 30_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(failure);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// A program still running would take the next start's hand-over as a second instance.
function waitForExit(pids: number[]): Promise<void> {
  return waitUntil(() => !pids.some(isRunning), `the program did not end: ${pids.join(" ")}`);
}

export interface StartOptions {
  /** Starts the program through a wrapper that notes its exit code, for `RunningProgram.exitCode`. */
  recordExitCode?: boolean;
  /** Another build's program in place of `programPath` (a benchmark's baseline). */
  program?: string;
  /** Sends the program's output nowhere, as a start from the desktop does, instead of to the test's. */
  discardOutput?: boolean;
}

export interface RunningProgram {
  driver: WebDriver;
  /** The program's process id. */
  pid: number;
  /** Ends the session, which closes the window; resolves once the program has done its exit work. */
  quit(): Promise<void>;
  /** Resolves with the program's exit code once it has ended (started with `recordExitCode`); fails after `withinMs`. */
  exitCode(withinMs?: number): Promise<number>;
}

const quoted = (text: string) => `'${text.replaceAll("'", `'\\''`)}'`;

// The driver starts the binary it is given; a shell in between notes how the program ended.
function exitCodeWrapper(home: TempHome, codeFile: string, program: string): string {
  const wrapper = join(home.path, "record-exit-code.sh");
  const partFile = `${codeFile}.part`;
  writeFileSync(
    wrapper,
    `#!/bin/sh\n${quoted(program)} "$@"\necho $? > ${quoted(partFile)}\nmv ${quoted(partFile)} ${quoted(codeFile)}\n`,
  );
  chmodSync(wrapper, 0o755);
  return wrapper;
}

async function readExitCode(codeFile: string, withinMs?: number): Promise<number> {
  await waitUntil(() => existsSync(codeFile), "the program did not end", withinMs);
  return Number(readFileSync(codeFile, "utf8"));
}

export async function startProgram(home: TempHome, options: StartOptions = {}): Promise<RunningProgram> {
  const codeFile = join(home.path, "exit-code");
  // An earlier run's code in the same home must not pass for this one's.
  rmSync(codeFile, { force: true });
  const started = options.program ?? programPath;
  const binary = options.recordExitCode ? exitCodeWrapper(home, codeFile, started) : started;
  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  const output = options.discardOutput ? "ignore" : "inherit";
  const webdriver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: home.env,
    stdio: ["ignore", output, output],
  });
  await waitForDriver(url, webdriver);
  const capabilities = new Capabilities({
    browserName: "vardeko",
    "webkitgtk:browserOptions": { binary, args: [] },
  });
  const driver = await new Builder().usingServer(url).withCapabilities(capabilities).build();
  await driver.wait(async () => (await driver.executeScript("return document.readyState")) === "complete", 10_000);
  const program = programProcesses(webdriver.pid!, options.recordExitCode === true);
  const pid = program[program.length - 1];
  return {
    driver,
    pid,
    async quit() {
      // A program that closed its own window has ended its session with it.
      if (isRunning(pid)) await driver.quit();
      await waitForExit(program).catch((error) => {
        // Left running, it would take the next start in the home's place as its second instance.
        for (const stuck of program.filter(isRunning)) process.kill(stuck, "SIGKILL");
        throw error;
      });
      webdriver.kill();
      await new Promise((r) => webdriver.once("exit", r));
    },
    async exitCode(withinMs?: number) {
      if (!options.recordExitCode) throw new Error("started without recordExitCode");
      return readExitCode(codeFile, withinMs);
    },
  };
}

/** A fresh home for one test, and the program the test starts in it, from `homePerTest`. */
export class TestRun {
  home!: TempHome;
  program?: RunningProgram;
  async start(options?: StartOptions): Promise<RunningProgram> {
    this.program = await startProgram(this.home, options);
    return this.program;
  }
  async stop(): Promise<void> {
    await this.program?.quit();
    this.program = undefined;
  }
}

/** Gives each test of a suite its own home; a program still running at the end is ended. */
export function homePerTest(): TestRun {
  const run = new TestRun();
  beforeEach(() => {
    run.home = makeTempHome();
  });
  afterEach(async () => {
    await run.stop();
    run.home.remove();
  });
  return run;
}

/** One program in its own home for all the tests of a suite, from `programPerSuite`. */
export class Suite {
  home!: TempHome;
  program!: RunningProgram;
  get driver(): WebDriver {
    return this.program.driver;
  }
}

/**
 * Starts the program before the suite's first test and ends it after its last; `prepare` may lay
 * files into its home before it starts.
 */
export function programPerSuite(prepare?: (home: TempHome) => void): Suite {
  const suite = new Suite();
  beforeAll(async () => {
    suite.home = makeTempHome();
    prepare?.(suite.home);
    suite.program = await startProgram(suite.home);
  });
  afterAll(async () => {
    await suite.program?.quit();
    suite.home?.remove();
  });
  return suite;
}
