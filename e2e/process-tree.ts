// The processes below the program, read from /proc. Where the web view's sandbox runs, its web process
// is not the program's child but sits under bubblewrap, a level or two further down; so nothing here
// asks for a fixed depth.
import { readdirSync, readFileSync } from "node:fs";

interface ProcessEntry {
  pid: number;
  parent: number;
  name: string;
}

// "/proc/<pid>/stat" reads "<pid> (<name>) <state> <parent> ..."; the name may itself hold blanks and
// parentheses, so the fields after it are found from its last ")".
function readEntry(pid: number): ProcessEntry | undefined {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const close = stat.lastIndexOf(")");
    const parent = Number(stat.slice(close + 2).split(" ")[1]);
    return { pid, parent, name: stat.slice(stat.indexOf("(") + 1, close) };
  } catch {
    return undefined; // ended while the table was read
  }
}

function processTable(): ProcessEntry[] {
  return readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .map((name) => readEntry(Number(name)))
    .filter((entry): entry is ProcessEntry => entry !== undefined);
}

/** Every process below `root`, at any depth. */
export function descendantsOf(root: number): ProcessEntry[] {
  const table = processTable();
  const found: ProcessEntry[] = [];
  let parents = new Set([root]);
  while (parents.size > 0) {
    const children = table.filter((entry) => parents.has(entry.parent));
    found.push(...children);
    parents = new Set(children.map((entry) => entry.pid));
  }
  return found;
}

/** The program's web processes ("WebKitWebProcess", its name cut to 15 characters by the kernel). */
export function webProcessesOf(program: number): number[] {
  return descendantsOf(program)
    .filter((entry) => entry.name === "WebKitWebProces")
    .map((entry) => entry.pid);
}
