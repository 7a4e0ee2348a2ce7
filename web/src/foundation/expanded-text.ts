// The text that an inflater gives, gathered chunk by chunk under a bound on its bytes. A compressed
// file can expand a thousandfold and more, so every byte is counted as it comes.
import { BYTES_BETWEEN_TURNS, yieldToPage } from "./page-turn";
import { ReportTextDecoder } from "./report-encoding";

export interface ExpandedText {
  text: string;
  /** The inflated bytes the text was decoded from. */
  size: number;
}

// An inflater inflates each chunk it is handed in one go, however far it expands (a kilobyte of a
// bomb gives a megabyte), so the compressed bytes go in slices small enough for the count to stop
// the inflation in time.
const SLICE_BYTES = 1024;

/** The compressed bytes in slices of `SLICE_BYTES`; an empty input gives one empty slice. */
export function* slicesOf(bytes: Uint8Array): Generator<{ slice: Uint8Array; last: boolean }> {
  for (let at = 0; ; at += SLICE_BYTES) {
    const last = at + SLICE_BYTES >= bytes.length;
    yield { slice: bytes.subarray(at, at + SLICE_BYTES), last };
    if (last) return;
  }
}

/**
 * Decodes with one decoder over the whole output, in the encoding that the output's start declares
 * (UTF-8 without one). `add` throws `overflow()` as soon as the output passes `limit` bytes.
 */
export class BoundedText {
  private readonly decoder = new ReportTextDecoder();
  private readonly parts: string[] = [];
  private size = 0;
  private sinceYield = 0;

  constructor(
    private readonly limit: number,
    private readonly overflow: () => Error,
  ) {}

  add(chunk: Uint8Array): void {
    this.size += chunk.length;
    if (this.size > this.limit) throw this.overflow();
    this.parts.push(this.decoder.decode(chunk));
    this.counted(chunk.length);
  }

  /** Counts work done that gave no output, such as compressed bytes read. */
  counted(bytes: number): void {
    this.sinceYield += bytes;
  }

  /** Lets the page's other work in once enough work has been done since the last time. */
  async pause(): Promise<void> {
    if (this.sinceYield < BYTES_BETWEEN_TURNS) return;
    this.sinceYield = 0;
    await yieldToPage();
  }

  finish(): ExpandedText {
    this.parts.push(this.decoder.end());
    return { text: this.parts.join(""), size: this.size };
  }
}
