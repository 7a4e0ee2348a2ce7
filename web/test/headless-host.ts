// Starts the headless host (the real host services behind stdio) and routes the page's host library to it.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { copyFileSync, linkSync, mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

import { callbacks } from "../src/host/event";
import { setTransport, webViewTransport, type RawRequest, type Transport } from "../src/host/transport";

export interface Caller {
  window: string;
  webview: string;
  url: string;
}

export interface HeadlessHost {
  /** The temporary home; HOME and the XDG folders lie inside it. */
  home: string;
  transport: Transport;
  /** Sends a request as if from another web view or page. */
  invokeAs(caller: Caller, name: string, args?: unknown): Promise<unknown>;
  /** Sends a control line (scripted dialog answers and the like). */
  control(message: Record<string, unknown>): void;
  /** Grants the folders, each with everything below it, as picking them in the folder dialog does. */
  grantFolders(...folders: string[]): Promise<void>;
  /** Makes the folder of that name in the home and grants it as grantFolders does; gives its path. */
  pickedFolder(name: string): Promise<string>;
  /** Resolves with the exit code once the host has ended on its own (its window closed) or been stopped. */
  exited: Promise<number | null>;
  /** Ends the host after its services' exit work; resolves with its exit code. */
  stop(): Promise<number | null>;
  /** Stops the host and removes its home. */
  dispose(): Promise<void>;
}

// Vitest runs in web/; the host build lies beside it.
const binary = process.env.VARDEKO_HEADLESS ?? resolve(process.cwd(), "../build/vardeko-headless");

interface Pending {
  resolve(value: unknown): void;
  reject(text: string): void;
}

interface AnswerLine {
  id?: number;
  ok?: unknown;
  bytes?: string;
  error?: string;
  event?: unknown;
  handler?: number;
}

function homeEnvironment(home: string): NodeJS.ProcessEnv {
  mkdirSync(join(home, "run"), { recursive: true });
  return {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_RUNTIME_DIR: join(home, "run"),
  };
}

/**
 * Places the headless host in a folder of its own, which is then its resource folder ("lang" lies there).
 * A hard link, since the host finds its folder through /proc/self/exe, which sees through symbolic links.
 */
export function placeProgram(folder: string): string {
  const program = join(folder, "vardeko-headless");
  try {
    linkSync(binary, program);
  } catch {
    copyFileSync(binary, program);
  }
  return program;
}

export function startHeadlessHost(home = mkdtempSync(join(tmpdir(), "vardeko-page-")), program = binary): HeadlessHost {
  const child: ChildProcessWithoutNullStreams = spawn(program, [], { env: homeEnvironment(home) });
  const pending = new Map<number, Pending>();
  let nextId = 1;
  const exited = new Promise<number | null>((done) => child.on("exit", (code) => done(code)));

  createInterface({ input: child.stdout }).on("line", (line) => {
    const answer = JSON.parse(line) as AnswerLine;
    if (answer.event !== undefined && answer.handler !== undefined) {
      callbacks().get(answer.handler)?.(answer.event as never);
      return;
    }
    const waiting = answer.id === undefined ? undefined : pending.get(answer.id);
    if (!waiting) return;
    pending.delete(answer.id!);
    if (answer.error !== undefined) waiting.reject(answer.error);
    else if (answer.bytes !== undefined) waiting.resolve(new Uint8Array(Buffer.from(answer.bytes, "base64")));
    else waiting.resolve(answer.ok ?? null);
  });
  child.stderr.on("data", (chunk) => process.stderr.write(chunk));

  const send = (name: string, request: RawRequest, caller?: Caller) =>
    new Promise<unknown>((resolveAnswer, reject) => {
      const id = nextId++;
      pending.set(id, { resolve: resolveAnswer, reject });
      const line: Record<string, unknown> = { id, name, args: request.args ?? {} };
      if (request.headers) line.headers = request.headers;
      if (request.body) line.body = Buffer.from(request.body).toString("base64");
      if (caller) line.caller = caller;
      child.stdin.write(JSON.stringify(line) + "\n");
    });

  const transport: Transport = { invoke: (name, request) => send(name, request) };
  const control = (message: Record<string, unknown>) => child.stdin.write(JSON.stringify(message) + "\n");
  globalThis.__VARDEKO__ = { windowLabel: "main", webviewLabel: "main", pathSeparator: "/", pathDelimiter: ":" };
  setTransport(transport);

  const stop = async () => {
    child.stdin.end();
    const code = await exited;
    setTransport(webViewTransport);
    return code;
  };
  const grantFolders = async (...folders: string[]) => {
    control({ script: { pickFolder: folders } });
    await send("dialog|open", { args: { options: { directory: true, recursive: true, multiple: true } } });
  };
  return {
    home,
    transport,
    invokeAs: (caller, name, args = {}) => send(name, { args }, caller),
    control,
    grantFolders,
    async pickedFolder(name) {
      const folder = join(home, name);
      mkdirSync(folder);
      await grantFolders(folder);
      return folder;
    },
    exited,
    stop,
    async dispose() {
      await stop();
      rmSync(home, { recursive: true, force: true });
    },
  };
}
