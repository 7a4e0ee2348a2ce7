// The texts inside compressed report files: the members of a gzip file, or the XML entries of a
// ZIP archive, each bounded as it expands.
import { crc32 } from "./crc32";
import { BoundedText, slicesOf, type ExpandedText } from "./expanded-text";
import { gunzipInto } from "./gzip-members";
import { EscapedLog } from "./escaped-log";
import type { ValueResult } from "./results";
import { decodeReport } from "./report-encoding";
import { readZipDirectory, type ZipEntry } from "./zip-directory";

/**
 * The most bytes of report text that one report file may give: what a compressed file expands to,
 * all entries of an archive together, or a plain file's own size.
 */
export const MAX_EXPANDED_BYTES = 64 * 1024 * 1024;

// Not anchored: any entry whose path holds ".xml" counts, "c.xml.bak" included.
const XML_ENTRY = /.*\.xml/;

const STORED = 0;
const DEFLATED = 8;

function tooLarge(): RangeError {
  return new RangeError(`the report file expands to more than ${MAX_EXPANDED_BYTES} bytes, the limit of one report file`);
}

function slices(bytes: Uint8Array): ReadableStream<BufferSource> {
  const pending = slicesOf(bytes);
  return new ReadableStream({
    pull(controller) {
      const next = pending.next();
      if (next.done) return controller.close();
      controller.enqueue(next.value.slice.slice());
    },
  });
}

/** An entry's text, and the CRC-32 of the bytes it was decoded from. */
interface ExpandedEntry extends ExpandedText {
  crc: number;
}

// A ZIP entry's extent is known from the directory, so the web view's own inflater serves it.
async function inflateRaw(bytes: Uint8Array, limit: number, overflow: () => Error): Promise<ExpandedEntry> {
  const reader = slices(bytes).pipeThrough(new DecompressionStream("deflate-raw")).getReader();
  const text = new BoundedText(limit, overflow);
  let crc = 0;
  try {
    for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
      text.add(chunk.value);
      crc = crc32(chunk.value, crc);
      await text.pause();
    }
  } catch (error) {
    await reader.cancel().catch(() => undefined);
    throw error;
  }
  return { ...text.finish(), crc };
}

export async function gunzipText(bytes: Uint8Array): Promise<string> {
  const text = new BoundedText(MAX_EXPANDED_BYTES, tooLarge);
  await gunzipInto(bytes, text);
  return text.finish().text;
}

// The stated size bounds the inflation, so an entry that states less than it holds stops early. As
// unzip does, the entry's bytes are checked against the size and CRC-32 the directory states.
async function entryText(entry: ZipEntry, budget: number): Promise<ExpandedText> {
  if (entry.size > budget) throw tooLarge();
  if (entry.encrypted) throw new Error("the entry is encrypted");
  const misstated = () => new Error(`the entry expands to another size than the ${entry.size} bytes it states`);
  const expanded = await expandEntry(entry, misstated);
  if (expanded.size !== entry.size) throw misstated();
  if (expanded.crc !== entry.crc) throw new Error(`crc32 mismatch in zip entry ${entry.name}`);
  return expanded;
}

async function expandEntry(entry: ZipEntry, misstated: () => Error): Promise<ExpandedEntry> {
  if (entry.method === DEFLATED) return inflateRaw(entry.data(), entry.size, misstated);
  if (entry.method !== STORED) throw new Error(`the entry's compression method ${entry.method} is not supported`);
  const data = entry.data();
  return { text: decodeReport(data), size: data.length, crc: crc32(data) };
}

/**
 * One unreadable entry makes the whole archive an error, although the other texts were read.
 * Entries of one name are all read. Past the size limit the whole archive fails at once, with a
 * RangeError, so that an archive of thousands of large entries costs one refusal, not thousands.
 */
export async function expandZippedTexts(bytes: Uint8Array): Promise<ValueResult<string[]>> {
  const entries = readZipDirectory(bytes).filter((entry) => !entry.isFolder && XML_ENTRY.test(entry.name));
  const texts: string[] = [];
  const errors: string[] = [];
  let budget = MAX_EXPANDED_BYTES;
  for (const entry of entries) {
    await EscapedLog.i(`[expandZippedTexts] expands file [${entry.name}]`);
    try {
      const { text, size } = await entryText(entry, budget);
      texts.push(text);
      budget -= size;
    } catch (error) {
      if (error instanceof RangeError) throw error;
      await EscapedLog.w(`[expandZippedTexts] error getting file: ${String(error)}`);
      errors.push(String(error));
    }
  }
  return errors.length === 0 ? { value: texts } : { value: texts, error: errors.join(" , ") };
}
