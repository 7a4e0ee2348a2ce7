// The page's file helpers on the host's file and path services. Most report failure in a result record.
import { HostFs, HostPath, type DirEntry, type FileStat } from "../host";
import { expandZippedTexts, gunzipText } from "./archive-texts";
import { CutShortError } from "./cut-short";
import { decodeReport, encodingOfBytes, encodingOfText } from "./report-encoding";
import type { ResourceListResult, TextResult, ValueResult } from "./results";
import { Util } from "./util";

/** "gzip", or anything else for a ZIP archive. */
export type ArchiveKind = "gzip" | "zip";

/** The texts of a compressed file; `cutShort` marks a failure because its bytes end too soon. */
export interface ArchiveResult extends ValueResult<string[]> {
  cutShort?: boolean;
}

function fileNames(entries: DirEntry[]): string[] {
  return entries.filter((entry) => entry.isFile).map((entry) => entry.name);
}

// The resource helpers name the failure by its basic type and plain text.
function resourceFailure(operation: string, failure: unknown): string {
  return `[${operation}] Exception ${typeof failure} : ${String(failure)}`;
}

/** Parts are appended as they are; a separator goes only between parts, and not after one. */
function combine(...parts: string[]): string {
  const separator = HostPath.separator;
  return parts.reduce(
    (path, part) => (path === "" || path.endsWith("/") || path.endsWith(separator) ? path + part : path + separator + part),
    "",
  );
}

/** The names of the folder's plain files, in the host's order; throws the host's failure. */
async function enumerateFiles(folder: string): Promise<string[]> {
  return fileNames(await HostFs.listDirectory(folder));
}

// The host's failure for a file that is not UTF-8, which may be a report in another encoding.
const NOT_UTF8 = "with error: stream did not contain valid UTF-8";

const isNotUtf8 = (failure: unknown) => typeof failure === "string" && failure.endsWith(NOT_UTF8);

// Most files are UTF-8 and come as text in one request; only one that is not costs a second, for its
// bytes.
async function readDeclaredText(path: string): Promise<string> {
  let text: string;
  try {
    text = await HostFs.readText(path);
  } catch (failure) {
    if (!isNotUtf8(failure)) throw failure;
    const bytes = await HostFs.readBytes(path);
    if (encodingOfBytes(bytes) === undefined) throw failure;
    return decodeReport(bytes);
  }
  // Valid UTF-8 gives its bytes back unchanged.
  return encodingOfText(text) === undefined ? text : decodeReport(new TextEncoder().encode(text));
}

/** The file's text; an XML file in the encoding it declares, UTF-8 with its byte-order mark when it declares none. */
async function tryLoadTextFile(path: string): Promise<TextResult> {
  try {
    if (!(await HostFs.exists(path))) return {};
    // The host refuses a file past the bound of one report file before its text or bytes come.
    return { text: await readDeclaredText(path) };
  } catch (error) {
    return { error: Util.errorInfo(error) };
  }
}

async function expand(bytes: Uint8Array, kind: ArchiveKind): Promise<ValueResult<string[]>> {
  return kind === "gzip" ? { value: [await gunzipText(bytes)] } : expandZippedTexts(bytes);
}

async function tryLoadZippedTextFiles(path: string, kind: ArchiveKind): Promise<ArchiveResult> {
  try {
    if (!(await HostFs.exists(path))) return {};
    const expanded = await expand(await HostFs.readBytes(path), kind);
    return expanded.error !== undefined ? { error: expanded.error } : { value: expanded.value };
  } catch (error) {
    return error instanceof CutShortError ? { error: Util.errorInfo(error), cutShort: true } : { error: Util.errorInfo(error) };
  }
}

/** The file's size and modification time; a file that is missing or no regular file gives an error. */
async function tryStatFile(path: string): Promise<ValueResult<FileStat>> {
  try {
    return { value: await HostFs.stat(path) };
  } catch (error) {
    return { error: Util.errorInfo(error) };
  }
}

// How the host refuses a path outside what the user granted: never picked, or its grant lost.
const FORBIDDEN_PATH = "forbidden path: ";

/** Whether a failure is the host's refusal of a path the program may not use. */
function isForbiddenPath(failure: string): boolean {
  return failure.startsWith(FORBIDDEN_PATH);
}

/** Whether the host refuses the folder until the user picks it again; a folder not set is not refused. */
async function isRefusedFolder(folder: string): Promise<boolean> {
  if (folder === "") return false;
  try {
    await HostFs.exists(folder);
    return false;
  } catch (error) {
    return isForbiddenPath(Util.errorInfo(error));
  }
}

/** Success carries the path the file now has: `to`, or a free name beside it when `to` is taken. */
async function moveFile(from: string, to: string): Promise<ValueResult<string>> {
  try {
    return { value: await HostFs.rename(from, to) };
  } catch (error) {
    return { error: Util.errorInfo(error) };
  }
}

/** Creates or replaces the file with the text's UTF-8 bytes exactly; throws the host's failure. */
async function trySaveTextFile(path: string, text: string): Promise<void> {
  await HostFs.writeText(path, text);
}

async function enumerateResources(folder: string): Promise<ResourceListResult> {
  try {
    return { resources: fileNames(await HostFs.listDirectory(await HostPath.resourcePath(folder))) };
  } catch (error) {
    return { error: resourceFailure("enumerateResources", error) };
  }
}

async function tryLoadTextResource(path: string): Promise<TextResult> {
  try {
    const resource = await HostPath.resourcePath(path);
    if (!(await HostFs.exists(resource))) return {};
    return { text: await HostFs.readText(resource) };
  } catch (error) {
    return { error: resourceFailure("tryLoadTextResource", error) };
  }
}

export const FileUtil = {
  combine,
  enumerateFiles,
  tryLoadTextFile,
  tryLoadZippedTextFiles,
  tryStatFile,
  moveFile,
  isForbiddenPath,
  isRefusedFolder,
  trySaveTextFile,
  enumerateResources,
  tryLoadTextResource,
};
