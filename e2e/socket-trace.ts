// The program started under strace, so that a test sees what the web view's network process asks of
// the system's sockets: which addresses it connects to and what it sends, so that a name lookup is
// seen by whichever way it leaves.
import { spawnSync } from "node:child_process";
import { chmodSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { programPath, type TempHome } from "./harness";

export interface SocketTrace {
  /** The program to start in place of `programPath`. */
  program: string;
  /** Every traced call of the network process's threads, once the program has ended; throws when there was none. */
  networkProcessCalls(): string[];
}

// The ways a name lookup leaves a process: to a name server over an inet socket, or to a resolver on
// this machine over a Unix socket: the name service cache's, systemd-resolved's varlink socket,
// avahi's, or D-Bus, where resolved and avahi answer too. The bus itself is no lookup (the network
// monitor asks it about the network); a message that names a resolver is.
const LOOKUP_ROUTES = [
  /^(socket|connect|sendto|sendmsg|sendmmsg)\(.*\bAF_INET6?\b/,
  /^(connect|sendto|sendmsg)\(.*sun_path=@?"[^"]*(nscd|\/systemd\/resolve\/|avahi-daemon)/,
  /^(sendto|sendmsg|sendmmsg|write|writev)\(.*(org\.freedesktop\.resolve1|org\.freedesktop\.Avahi|io\.systemd\.Resolve)/,
];

/** The calls among `calls` by which a name lookup leaves. */
export function lookups(calls: string[]): string[] {
  return calls.filter((call) => LOOKUP_ROUTES.some((route) => route.test(call)));
}

/** Whether strace may trace here: a container may forbid ptrace, and then no trace can be taken. */
export const canTrace = spawnSync("strace", ["-f", "-qq", "-o", "/dev/null", "true"]).status === 0;

// One file per thread (-ff), so that no call is split over lines; new threads and processes are
// traced to tell the network process's threads from the others'. What is written is traced far
// enough (-s) to hold a message's header, where a D-Bus message names whom it is for.
function straceArgs(folder: string): string[] {
  const calls = "execve,clone,clone3,socket,connect,sendto,sendmsg,sendmmsg,write,writev";
  return ["-ff", "-qq", "--seccomp-bpf", "-s", "1024", "-e", `trace=${calls}`, "-o", join(folder, "calls")];
}

// Each thread's traced calls, by thread id.
function callsByThread(folder: string): Map<string, string[]> {
  return new Map(readdirSync(folder).map((name) => [name.split(".")[1], readFileSync(join(folder, name), "utf8").split("\n")]));
}

/** Every call that `command` makes of those a socket trace takes, in all its threads and processes. */
export function traceCommand(command: string[], folder: string): string[] {
  mkdirSync(folder);
  // A command that hangs fails the test here rather than holding up the whole run.
  const traced = spawnSync("strace", [...straceArgs(folder), ...command], { timeout: 30_000 });
  if (traced.error) throw traced.error;
  return [...callsByThread(folder).values()].flat();
}

export function traceSocketCalls(home: TempHome): SocketTrace {
  const folder = join(home.path, "socket-calls");
  mkdirSync(folder);
  const program = join(home.path, "traced-program.sh");
  const args = straceArgs(folder).map((arg) => `'${arg}'`).join(" ");
  writeFileSync(program, `#!/bin/sh\nexec strace ${args} '${programPath}' "$@"\n`);
  chmodSync(program, 0o755);
  return {
    program,
    networkProcessCalls() {
      const byThread = callsByThread(folder);
      const started = [...byThread].find(([, lines]) => lines.some((line) => /^execve\("[^"]*WebKitNetworkProcess"/.test(line)));
      if (!started) throw new Error("the trace shows no network process");
      const threads = [started[0]];
      for (let i = 0; i < threads.length; i++) {
        for (const line of byThread.get(threads[i]) ?? []) {
          const thread = line.match(/^clone3?\(.*CLONE_THREAD.*\) = (\d+)$/)?.[1];
          if (thread) threads.push(thread);
        }
      }
      return threads.flatMap((thread) => byThread.get(thread) ?? []);
    },
  };
}
