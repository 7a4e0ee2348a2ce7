// The entries of a ZIP archive as its central directory lists them (PKWARE APPNOTE 4.3), ZIP64
// included. Every entry is listed, also one whose name another entry bears, and nothing is
// inflated here: the caller sees each entry's stated size before it decides to expand it.
import { CutShortError } from "./cut-short";

export interface ZipEntry {
  /** The path inside the archive, decoded as UTF-8. */
  name: string;
  isFolder: boolean;
  encrypted: boolean;
  /** 0 stored, 8 deflated; other methods are not read. */
  method: number;
  /** The uncompressed size the archive states. */
  size: number;
  /** The CRC-32 of the uncompressed bytes, as the archive states it. */
  crc: number;
  /** The entry's stored bytes, found through its local header; throws when they lie outside the archive. */
  data(): Uint8Array;
}

const END_OF_DIRECTORY = 0x06054b50;
const ZIP64_END_LOCATOR = 0x07064b50;
const ZIP64_END_OF_DIRECTORY = 0x06064b50;
const DIRECTORY_ENTRY = 0x02014b50;
const LOCAL_HEADER = 0x04034b50;
const ZIP64_EXTRA = 0x0001;
const END_OF_DIRECTORY_BYTES = 22;
const ZIP64_END_OF_DIRECTORY_BYTES = 56;
const MAX_COMMENT_BYTES = 0xffff;
// A 16- or 32-bit field holding all ones: the value lies in the ZIP64 record instead.
const IN_ZIP64_16 = 0xffff;
const IN_ZIP64_32 = 0xffffffff;
const FLAG_ENCRYPTED = 0x0001;
const DOS_FOLDER_ATTRIBUTE = 0x10;

const names = new TextDecoder();

class Reader {
  private readonly view: DataView;
  constructor(readonly bytes: Uint8Array) {
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }

  has(at: number, length: number): boolean {
    return at >= 0 && at + length <= this.bytes.length;
  }

  u16(at: number): number {
    return this.view.getUint16(at, true);
  }

  u32(at: number): number {
    return this.view.getUint32(at, true);
  }

  u64(at: number): number {
    return this.u32(at) + this.u32(at + 4) * 2 ** 32;
  }

  isRecord(at: number, signature: number, length: number): boolean {
    return this.has(at, length) && this.u32(at) === signature;
  }

  slice(at: number, length: number, what: string): Uint8Array {
    if (!this.has(at, length)) throw new Error(`the ${what} lies outside the archive`);
    return this.bytes.subarray(at, at + length);
  }
}

interface Directory {
  offset: number;
  count: number;
  /**
   * What to add to every offset the archive states: the length of bytes put before the archive
   * (a self-extractor's program, a mail gateway's header). The directory ends where the record
   * after it begins, so its true place tells the shift, as unzip finds it.
   */
  shift: number;
}

// The end record lies last, before a comment of at most 64 KiB, which may hold the record's own
// signature: the record is the one whose comment ends the archive, or else the last signature,
// for an archive with bytes appended after it.
function findEndOfDirectory(reader: Reader): number {
  const last = reader.bytes.length - END_OF_DIRECTORY_BYTES;
  let found: number | undefined;
  for (let at = last; at >= 0 && at >= last - MAX_COMMENT_BYTES; at--) {
    if (reader.u32(at) !== END_OF_DIRECTORY) continue;
    if (at + END_OF_DIRECTORY_BYTES + reader.u16(at + 20) === reader.bytes.length) return at;
    found ??= at;
  }
  // A ZIP writer writes this record last.
  if (found === undefined) throw new CutShortError("not a ZIP archive: no end of central directory record");
  return found;
}

// The ZIP64 end record lies where the locator says or, in an archive behind other bytes, right
// before the locator.
function findZip64End(reader: Reader, locator: number): number {
  const stated = reader.u64(locator + 8);
  const beforeLocator = locator - ZIP64_END_OF_DIRECTORY_BYTES;
  const found = [stated, beforeLocator].find((at) => reader.isRecord(at, ZIP64_END_OF_DIRECTORY, ZIP64_END_OF_DIRECTORY_BYTES));
  if (found === undefined) throw new Error("the ZIP64 end of central directory record is missing");
  return found;
}

// Where the directory is not found at its true place (a misstated length), the stated offsets are
// taken as they stand.
function directoryBefore(reader: Reader, recordAt: number, length: number, offset: number, count: number): Directory {
  const found = recordAt - length - offset;
  const shift = [found, 0].find((s) => reader.isRecord(offset + s, DIRECTORY_ENTRY, 46)) ?? found;
  return { offset: offset + shift, count, shift };
}

function findDirectory(reader: Reader): Directory {
  const end = findEndOfDirectory(reader);
  const count = reader.u16(end + 10);
  const offset = reader.u32(end + 16);
  if (count !== IN_ZIP64_16 && offset !== IN_ZIP64_32) return directoryBefore(reader, end, reader.u32(end + 12), offset, count);
  const locator = end - 20;
  if (!reader.isRecord(locator, ZIP64_END_LOCATOR, 20)) throw new Error("the ZIP64 end of central directory locator is missing");
  const zip64End = findZip64End(reader, locator);
  return directoryBefore(reader, zip64End, reader.u64(zip64End + 40), reader.u64(zip64End + 48), reader.u64(zip64End + 32));
}

// The ZIP64 extra field holds, in this order, only the values whose fields are all ones.
function zip64Values(reader: Reader, extraAt: number, extraLength: number, wanted: boolean[]): number[] {
  for (let at = extraAt; at + 4 <= extraAt + extraLength; at += 4 + reader.u16(at + 2)) {
    if (reader.u16(at) !== ZIP64_EXTRA) continue;
    let value = at + 4;
    return wanted.map((inExtra) => {
      if (!inExtra) return 0;
      if (!reader.has(value, 8)) throw new Error("the ZIP64 extra field is too short");
      const found = reader.u64(value);
      value += 8;
      return found;
    });
  }
  throw new Error("the ZIP64 extra field is missing");
}

// A local header repeats name and extra field with lengths of its own; the data follow it.
function entryData(reader: Reader, headerAt: number, compressedSize: number): Uint8Array {
  if (!reader.isRecord(headerAt, LOCAL_HEADER, 30)) throw new Error("the entry's local header is missing");
  const dataAt = headerAt + 30 + reader.u16(headerAt + 26) + reader.u16(headerAt + 28);
  return reader.slice(dataAt, compressedSize, "entry's data");
}

function readEntry(reader: Reader, at: number, shift: number): { entry: ZipEntry; next: number } {
  if (!reader.isRecord(at, DIRECTORY_ENTRY, 46)) throw new Error("the central directory is damaged");
  const nameLength = reader.u16(at + 28);
  const extraLength = reader.u16(at + 30);
  const name = names.decode(reader.slice(at + 46, nameLength, "central directory"));
  let [size, compressedSize, headerAt] = [reader.u32(at + 24), reader.u32(at + 20), reader.u32(at + 42)];
  const inZip64 = [size, compressedSize, headerAt].map((value) => value === IN_ZIP64_32);
  if (inZip64.includes(true)) {
    const values = zip64Values(reader, at + 46 + nameLength, extraLength, inZip64);
    [size, compressedSize, headerAt] = [size, compressedSize, headerAt].map((value, i) => (inZip64[i] ? values[i] : value));
  }
  const entry: ZipEntry = {
    name,
    isFolder: name.endsWith("/") || (reader.u32(at + 38) & DOS_FOLDER_ATTRIBUTE) !== 0,
    encrypted: (reader.u16(at + 8) & FLAG_ENCRYPTED) !== 0,
    method: reader.u16(at + 10),
    size,
    crc: reader.u32(at + 16),
    data: () => entryData(reader, headerAt + shift, compressedSize),
  };
  return { entry, next: at + 46 + nameLength + extraLength + reader.u16(at + 32) };
}

/** Every entry in the order of the central directory; throws when the bytes are no ZIP archive. */
export function readZipDirectory(bytes: Uint8Array): ZipEntry[] {
  const reader = new Reader(bytes);
  const directory = findDirectory(reader);
  const entries: ZipEntry[] = [];
  for (let n = 0, at = directory.offset; n < directory.count; n++) {
    const { entry, next } = readEntry(reader, at, directory.shift);
    entries.push(entry);
    at = next;
  }
  return entries;
}
