// Writes ZIP archives byte by byte, so that tests can make the ones no ZIP library writes: entries
// of one name, entries that misstate their size or checksum, ZIP64 records for small entries.
import { crc32, deflateRawSync } from "node:zlib";

/** Data deflated already, with the size and CRC-32 of what it expands to. */
export interface Deflated {
  deflated: Uint8Array;
  size: number;
  crc: number;
}

export interface ZipEntrySpec {
  name: string;
  content: string | Uint8Array | Deflated;
  /** Deflated unless "stored". */
  method?: "deflate" | "stored";
  /** The uncompressed size written into the archive, when it is to differ from the content's. */
  statedSize?: number;
  /** The CRC-32 written into the archive, when it is to differ from the content's. */
  statedCrc?: number;
  /** Sizes and offset in a ZIP64 extra field, the 32-bit fields all ones. */
  zip64?: boolean;
}

const ALL_ONES = 0xffffffff;

function record(...fields: [bytes: 2 | 4 | 8, value: number][]): Buffer {
  const buffer = Buffer.alloc(fields.reduce((length, [bytes]) => length + bytes, 0));
  let at = 0;
  for (const [bytes, value] of fields) {
    if (bytes === 2) buffer.writeUInt16LE(value, at);
    else if (bytes === 4) buffer.writeUInt32LE(value, at);
    else buffer.writeBigUInt64LE(BigInt(value), at);
    at += bytes;
  }
  return buffer;
}

interface Written {
  spec: ZipEntrySpec;
  name: Buffer;
  data: Buffer;
  crc: number;
  size: number;
  offset: number;
}

function zip64Extra(...values: number[]): Buffer {
  return Buffer.concat([record([2, 1], [2, values.length * 8]), ...values.map((value) => record([8, value]))]);
}

function localHeader(entry: Written): Buffer {
  const method = entry.spec.method === "stored" ? 0 : 8;
  const [size, compressed] = entry.spec.zip64 ? [ALL_ONES, ALL_ONES] : [entry.size, entry.data.length];
  const extra = entry.spec.zip64 ? zip64Extra(entry.size, entry.data.length) : Buffer.alloc(0);
  return Buffer.concat([
    record([4, 0x04034b50], [2, 45], [2, 0x0800], [2, method], [2, 0], [2, 0x21], [4, entry.crc], [4, compressed], [4, size]),
    record([2, entry.name.length], [2, extra.length]),
    entry.name,
    extra,
  ]);
}

function directoryEntry(entry: Written): Buffer {
  const method = entry.spec.method === "stored" ? 0 : 8;
  const zip64 = entry.spec.zip64 === true;
  const extra = zip64 ? zip64Extra(entry.size, entry.data.length, entry.offset) : Buffer.alloc(0);
  const [size, compressed, offset] = zip64 ? [ALL_ONES, ALL_ONES, ALL_ONES] : [entry.size, entry.data.length, entry.offset];
  return Buffer.concat([
    record([4, 0x02014b50], [2, 0x031e], [2, 45], [2, 0x0800], [2, method], [2, 0], [2, 0x21], [4, entry.crc]),
    record([4, compressed], [4, size], [2, entry.name.length], [2, extra.length], [2, 0], [2, 0], [2, 0], [4, 0], [4, offset]),
    entry.name,
    extra,
  ]);
}

// The ZIP64 end record and its locator, and an end record that points to them.
function zip64End(count: number, directoryLength: number, directoryOffset: number): Buffer {
  const endOffset = directoryOffset + directoryLength;
  return Buffer.concat([
    record([4, 0x06064b50], [8, 44], [2, 0x031e], [2, 45], [4, 0], [4, 0], [8, count], [8, count]),
    record([8, directoryLength], [8, directoryOffset]),
    record([4, 0x07064b50], [4, 0], [8, endOffset], [4, 1]),
    record([4, 0x06054b50], [2, 0], [2, 0], [2, 0xffff], [2, 0xffff], [4, ALL_ONES], [4, ALL_ONES]),
  ]);
}

function entryData(spec: ZipEntrySpec): { data: Buffer; crc: number; size: number } {
  if (typeof spec.content === "object" && "deflated" in spec.content) {
    return { data: Buffer.from(spec.content.deflated), crc: spec.content.crc, size: spec.content.size };
  }
  const content = Buffer.from(spec.content);
  return { data: spec.method === "stored" ? content : deflateRawSync(content), crc: crc32(content), size: content.length };
}

/** `zip64End`: the archive ends in ZIP64 records, as streaming writers make it; `comment`: the archive's comment. */
export function makeZip(specs: ZipEntrySpec[], options: { zip64End?: boolean; comment?: string } = {}): Uint8Array {
  const parts: Buffer[] = [];
  let offset = 0;
  const written: Written[] = specs.map((spec) => {
    const { data, crc, size } = entryData(spec);
    const entry = { spec, name: Buffer.from(spec.name), data, crc: spec.statedCrc ?? crc, size: spec.statedSize ?? size, offset };
    const header = localHeader(entry);
    parts.push(header, data);
    offset += header.length + data.length;
    return entry;
  });
  const directory = Buffer.concat(written.map(directoryEntry));
  const end = options.zip64End
    ? zip64End(specs.length, directory.length, offset)
    : record([4, 0x06054b50], [2, 0], [2, 0], [2, specs.length], [2, specs.length], [4, directory.length], [4, offset]);
  const comment = Buffer.from(options.comment ?? "");
  return new Uint8Array(Buffer.concat([...parts, directory, end, record([2, comment.length]), comment]));
}
