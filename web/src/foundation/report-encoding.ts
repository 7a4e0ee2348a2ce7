// The encoding a report file is written in, found as an XML processor finds it: a byte-order mark,
// else the encoding that the XML declaration names, else UTF-8. Any name the web view's decoder
// knows is read; its labels are those of the web's encodings, where "ISO-8859-1" and "latin1" stand
// for windows-1252, a superset of them.

/** A report's encoding other than UTF-8: its name as the report gives it, and its decoder. */
export interface DeclaredEncoding {
  name: string;
  /** Fails on bytes that are not valid in the encoding, where UTF-8's decoder would replace them. */
  decoder: TextDecoder;
}

/** The bytes at a report's start that are searched for its declaration; a longer one counts as none. */
export const DECLARATION_BYTES = 1024;

const BYTE_ORDER_MARKS: [bytes: number[], name: string][] = [
  [[0xef, 0xbb, 0xbf], "UTF-8"],
  [[0xff, 0xfe], "UTF-16LE"],
  [[0xfe, 0xff], "UTF-16BE"],
];

// The version comes first and the encoding next, as XML orders them; XML's white space is blank,
// tab and the two line ends.
const DECLARATION =
  /^<\?xml[ \t\r\n]+version[ \t\r\n]*=[ \t\r\n]*(?:"[^"]*"|'[^']*')[ \t\r\n]+encoding[ \t\r\n]*=[ \t\r\n]*(?:"([A-Za-z][\w.-]*)"|'([A-Za-z][\w.-]*)')/;

const UTF8 = "utf-8";

export const unknownEncoding = (name: string) => `the report declares the encoding "${name}", which is not known`;
export const notValidIn = (name: string) => `the report holds bytes that are not valid in its encoding "${name}"`;
export const utf16WithoutMark = (name: string) =>
  `the report declares the encoding "${name}" but is written in single bytes, without the byte-order mark of UTF-16`;

function decoderFor(name: string): TextDecoder {
  try {
    return new TextDecoder(name, { fatal: true });
  } catch {
    // The decoder refuses an unknown label with a RangeError, which the archives keep for a file
    // past the size limit.
    throw new Error(unknownEncoding(name));
  }
}

function declared(name: string, markedUtf16: boolean): DeclaredEncoding | undefined {
  const decoder = decoderFor(name);
  if (decoder.encoding === UTF8) return undefined;
  // A declaration that could be read byte by byte was not written in two-byte units.
  if (decoder.encoding.startsWith("utf-16") && !markedUtf16) throw new Error(utf16WithoutMark(name));
  return { name, decoder };
}

function declarationIn(head: string): DeclaredEncoding | undefined {
  const match = DECLARATION.exec(head.slice(0, DECLARATION_BYTES));
  const name = match?.[1] ?? match?.[2];
  return name === undefined ? undefined : declared(name, false);
}

/** The encoding that the bytes at a report's start declare, or nothing for UTF-8; throws for one that cannot be read. */
export function encodingOfBytes(head: Uint8Array): DeclaredEncoding | undefined {
  const mark = BYTE_ORDER_MARKS.find(([bytes]) => bytes.every((byte, at) => head[at] === byte));
  if (mark !== undefined) return declared(mark[1], true);
  return declarationIn(String.fromCharCode(...head.subarray(0, DECLARATION_BYTES)));
}

/** The encoding that a text read as UTF-8 declares, or nothing for UTF-8 itself. */
export function encodingOfText(text: string): DeclaredEncoding | undefined {
  return text.startsWith("\ufeff") ? undefined : declarationIn(text);
}

// Bytes not valid in the encoding fail with a text that names it.
function decodeIn(encoding: DeclaredEncoding, bytes: Uint8Array | undefined, stream: boolean): string {
  try {
    return encoding.decoder.decode(bytes, { stream });
  } catch {
    throw new Error(notValidIn(encoding.name));
  }
}

type Decode = (bytes: Uint8Array | undefined, stream: boolean) => string;

// Without a declared encoding the text is UTF-8 as a browser reads it: a leading byte-order mark
// dropped, malformed sequences replaced.
function decodingIn(encoding: DeclaredEncoding | undefined): Decode {
  if (encoding !== undefined) return (bytes, stream) => decodeIn(encoding, bytes, stream);
  const utf8 = new TextDecoder();
  return (bytes, stream) => utf8.decode(bytes, { stream });
}

/** Decodes a report's bytes chunk by chunk in the encoding its start declares. */
export class ReportTextDecoder {
  private decodeWith?: Decode;
  // The chunks held back until the declaration has had its bytes.
  private held: Uint8Array[] = [];
  private heldBytes = 0;

  decode(chunk: Uint8Array): string {
    if (this.decodeWith !== undefined) return this.decodeWith(chunk, true);
    this.held.push(chunk);
    this.heldBytes += chunk.length;
    return this.heldBytes < DECLARATION_BYTES ? "" : this.decodeHeld();
  }

  end(): string {
    const held = this.decodeWith === undefined ? this.decodeHeld() : "";
    return held + this.decodeWith!(undefined, false);
  }

  private decodeHeld(): string {
    const bytes = this.held.length === 1 ? this.held[0] : joined(this.held, this.heldBytes);
    this.held = [];
    this.decodeWith = decodingIn(encodingOfBytes(bytes));
    return this.decodeWith(bytes, true);
  }
}

function joined(chunks: Uint8Array[], size: number): Uint8Array {
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

/** A whole report's text in the encoding its start declares. */
// Streamed, then ended, where one call would do: Node's decoder, which the page's tests run on, reads
// windows-1252 as ISO-8859-1 when it is given all the bytes in one call (a fast path that Node 20.18.3
// and 22.13.0 brought, nodejs/node#56542); streamed, it reads them right. This can become one call
// once the tests run on a Node with that mended.
export function decodeReport(bytes: Uint8Array): string {
  const decoder = new ReportTextDecoder();
  return decoder.decode(bytes) + decoder.end();
}
