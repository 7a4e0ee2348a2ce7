// Small file systems of the test's own: a tmpfs mounted on a folder of the test's home, which a
// test fills or makes read-only to see what the program does on a disk that refuses it. Mounting
// needs root, as CI has; elsewhere the tests that need it are skipped.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";

export const canMount = process.getuid?.() === 0;

export interface Mount {
  /** Mounts it again read-only, or writable. */
  remount(options: "ro" | "rw"): void;
  unmount(): void;
}

/** Mounts a tmpfs of `kib` KiB on `folder`, which is made when it is not there. */
export function mountTmpfs(folder: string, kib: number): Mount {
  mkdirSync(folder, { recursive: true });
  execFileSync("mount", ["-t", "tmpfs", "-o", `size=${kib}k`, "tmpfs", folder]);
  return {
    remount: (options) => execFileSync("mount", ["-o", `remount,${options}`, folder]),
    // Lazily, so that a program that has not yet ended cannot keep the test's home from going.
    unmount: () => execFileSync("umount", ["-l", folder]),
  };
}
