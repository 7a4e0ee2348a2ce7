// The program started under strace, so that a test sees what the web view's network process asks of
// the system's sockets: which addresses it connects to and sends to, name lookups included.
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

/** Whether strace may trace here: a container may forbid ptrace, and then no trace can be taken. */
export const canTrace = spawnSync("strace", ["-f", "-qq", "-o", "/dev/null", "true"]).status === 0;

export function traceSocketCalls(home: TempHome): SocketTrace {
  const folder = join(home.path, "socket-calls");
  mkdirSync(folder);
  const program = join(home.path, "traced-program.sh");
  // One file per thread (-ff), so that no call is split over lines; new threads and processes are
  // traced to tell the network process's threads from the others'.
  const calls = "execve,clone,clone3,socket,connect,sendto,sendmsg,sendmmsg";
  writeFileSync(program, `#!/bin/sh\nexec strace -ff -qq --seccomp-bpf -e trace=${calls} -o '${folder}/calls' '${programPath}' "$@"\n`);
  chmodSync(program, 0o755);
  return {
    program,
    networkProcessCalls() {
      const byThread = new Map(
        readdirSync(folder).map((name) => [name.split(".")[1], readFileSync(join(folder, name), "utf8").split("\n")]),
      );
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
