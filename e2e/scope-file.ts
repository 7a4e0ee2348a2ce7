// The scope file ".persisted-scope", in which the program keeps the folders picked in its folder
// dialog: a test grants its folders here as the dialog would, before the program starts.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import type { TempHome } from "./harness";

export interface Scope {
  allowed: string[];
  denied: string[];
}

export const scopeFilePath = (home: TempHome) => join(home.dataFolder, ".persisted-scope");

// A count, then each entry's byte length and its UTF-8 bytes, all counts unsigned 64-bit little-endian.
function encodeList(entries: string[]): Buffer[] {
  const number = (value: number) => {
    const bytes = Buffer.alloc(8);
    bytes.writeBigUInt64LE(BigInt(value));
    return bytes;
  };
  return [number(entries.length), ...entries.flatMap((entry) => [number(Buffer.byteLength(entry)), Buffer.from(entry)])];
}

function decodeList(bytes: Buffer, at: number): [string[], number] {
  const entries: string[] = [];
  const count = Number(bytes.readBigUInt64LE(at));
  at += 8;
  for (let n = 0; n < count; n++) {
    const length = Number(bytes.readBigUInt64LE(at));
    entries.push(bytes.subarray(at + 8, at + 8 + length).toString("utf8"));
    at += 8 + length;
  }
  return [entries, at];
}

export function readScope(home: TempHome): Scope {
  if (!existsSync(scopeFilePath(home))) return { allowed: [], denied: [] };
  const bytes = readFileSync(scopeFilePath(home));
  const [allowed, end] = decodeList(bytes, 0);
  const [denied] = decodeList(bytes, end);
  return { allowed, denied };
}

export function writeScope(home: TempHome, scope: Scope): void {
  mkdirSync(home.dataFolder, { recursive: true });
  writeFileSync(scopeFilePath(home), Buffer.concat([...encodeList(scope.allowed), ...encodeList(scope.denied)]));
}

/** Adds the folders to the scope file, each with everything below it, as the folder dialog grants them. */
export function grantFolders(home: TempHome, folders: string[]): void {
  const scope = readScope(home);
  for (const folder of folders)
    for (const entry of [folder, `${folder}/**`]) if (!scope.allowed.includes(entry)) scope.allowed.push(entry);
  writeScope(home, scope);
}
