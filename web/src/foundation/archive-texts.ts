// The texts inside compressed report files: one gzip stream, or the XML entries of a ZIP archive.
// A compressed file can expand a thousandfold and more, so every byte is counted as it comes.
import { Log } from "./log";
import type { ValueResult } from "./results";
import { readZipDirectory, type ZipEntry } from "./zip-directory";

/** The most that one report file may expand to, all entries of an archive together. */
export const MAX_EXPANDED_BYTES = 64 * 1024 * 1024;

// Not anchored: any entry whose path holds ".xml" counts, "c.xml.bak" included.
const XML_ENTRY = /.*\.xml/;

// The web view inflates each chunk it is handed in one go, however far it expands (a kilobyte of
// a bomb gives a megabyte), so the compressed bytes go in slices small enough for the count to stop
// the inflation in time.
const SLICE_BYTES = 1024;
// The inflation runs on the page's thread; this often it lets the page's other work in, such as a
// close request of the window.
const YIELD_BYTES = 1024 * 1024;

const STORED = 0;
const DEFLATED = 8;

interface ExpandedText {
  text: string;
  /** The inflated bytes the text was decoded from. */
  size: number;
}

function tooLarge(): RangeError {
  return new RangeError(`the report file expands to more than ${MAX_EXPANDED_BYTES} bytes, the limit of one report file`);
}

function slices(bytes: Uint8Array): ReadableStream<BufferSource> {
  let at = 0;
  return new ReadableStream({
    pull(controller) {
      if (at >= bytes.length) return controller.close();
      controller.enqueue(bytes.slice(at, (at += SLICE_BYTES)));
    },
  });
}

// A task of its own, unlike the promise reactions of a stream, which run before any other task.
function yieldToPage(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
}

/**
 * Inflates and decodes as UTF-8 with one decoder over the whole output: a leading byte-order mark
 * is dropped, malformed sequences become the replacement character. Fails with `overflow()` as soon
 * as the output passes `limit` bytes.
 */
async function inflateText(bytes: Uint8Array, format: CompressionFormat, limit: number, overflow: () => Error): Promise<ExpandedText> {
  const reader = slices(bytes).pipeThrough(new DecompressionStream(format)).getReader();
  const decoder = new TextDecoder();
  const parts: string[] = [];
  let size = 0;
  let sinceYield = 0;
  for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
    size += chunk.value.length;
    if (size > limit) {
      await reader.cancel();
      throw overflow();
    }
    parts.push(decoder.decode(chunk.value, { stream: true }));
    sinceYield += chunk.value.length;
    if (sinceYield >= YIELD_BYTES) {
      sinceYield = 0;
      await yieldToPage();
    }
  }
  parts.push(decoder.decode());
  return { text: parts.join(""), size };
}

export async function gunzipText(bytes: Uint8Array): Promise<string> {
  return (await inflateText(bytes, "gzip", MAX_EXPANDED_BYTES, tooLarge)).text;
}

// The stated size bounds the inflation, so an entry that states less than it holds stops early.
async function entryText(entry: ZipEntry, budget: number): Promise<ExpandedText> {
  if (entry.size > budget) throw tooLarge();
  if (entry.encrypted) throw new Error("the entry is encrypted");
  const misstated = () => new Error(`the entry expands to another size than the ${entry.size} bytes it states`);
  const expanded = await expandEntry(entry, misstated);
  if (expanded.size !== entry.size) throw misstated();
  return expanded;
}

async function expandEntry(entry: ZipEntry, misstated: () => Error): Promise<ExpandedText> {
  if (entry.method === DEFLATED) return inflateText(entry.data(), "deflate-raw", entry.size, misstated);
  if (entry.method !== STORED) throw new Error(`the entry's compression method ${entry.method} is not supported`);
  const data = entry.data();
  return { text: new TextDecoder().decode(data), size: data.length };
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
    await Log.i(`[expandZippedTexts] expands file [${entry.name}]`);
    try {
      const { text, size } = await entryText(entry, budget);
      texts.push(text);
      budget -= size;
    } catch (error) {
      if (error instanceof RangeError) throw error;
      await Log.w(`[expandZippedTexts] error getting file: ${String(error)}`);
      errors.push(String(error));
    }
  }
  return errors.length === 0 ? { value: texts } : { value: texts, error: errors.join(" , ") };
}
