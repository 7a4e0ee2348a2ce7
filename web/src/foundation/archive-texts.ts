// The texts inside compressed report files: one gzip stream, or the XML entries of a ZIP archive.
import JSZip from "jszip";

import { Log } from "./log";
import type { ValueResult } from "./results";

// Not anchored: any entry whose path holds ".xml" counts, "c.xml.bak" included.
const XML_ENTRY = /.*\.xml/;

/** Decodes as UTF-8 over the whole output: a leading byte-order mark is dropped, bad sequences replaced. */
export function gunzipText(bytes: Uint8Array): Promise<string> {
  // The host's answers never lie in shared memory.
  const compressed = new Response(bytes as Uint8Array<ArrayBuffer>).body!;
  return new Response(compressed.pipeThrough(new DecompressionStream("gzip"))).text();
}

/** One unreadable entry makes the whole archive an error, although the other texts were read. */
export async function expandZippedTexts(bytes: Uint8Array): Promise<ValueResult<string[]>> {
  const archive = await JSZip.loadAsync(bytes);
  const texts: string[] = [];
  const errors: string[] = [];
  for (const entry of archive.file(XML_ENTRY)) {
    await Log.i(`[expandZippedTexts] expands file [${entry.name}]`);
    try {
      texts.push(await entry.async("string"));
    } catch (error) {
      await Log.w(`[expandZippedTexts] error getting file: ${String(error)}`);
      errors.push(String(error));
    }
  }
  return errors.length === 0 ? { value: texts } : { value: texts, error: errors.join(" , ") };
}
