// gzip files as gunzip reads them (RFC 1952): the members one after the other, as one text, each
// checked against the CRC-32 and length that its trailer states, and any bytes after the last
// member ignored; mail gateways append such bytes. The web view's own decompression stream reads
// one member, refuses every byte after it and does not tell where it ended, so fflate's inflater
// reads them: it goes on from one member to the next itself. It checks no trailer, and tells where
// a member ends only by the start of the member after it.
import { FlateErrorCode, Gunzip, type FlateError } from "fflate";

import { crc32 } from "./crc32";
import { CutShortError } from "./cut-short";
import { BoundedText, slicesOf } from "./expanded-text";

const GZIP_SIGNATURE = [0x1f, 0x8b, 0x08];
const TRAILER_BYTES = 8;
// Pushed after the file's bytes, so that fflate tells where the file's last member ends too.
const EMPTY_MEMBER = new Uint8Array([0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0]);
// How many bytes after a trailer fflate waits for before it tests them for the next member's header.
const HEADER_TEST_BYTES = 4;
const CUT_SHORT = "gzip member ends before its trailer";

function startsAsGzip(bytes: Uint8Array): boolean {
  return GZIP_SIGNATURE.every((byte, at) => bytes[at] === byte);
}

// An empty file, or one that holds the start of the signature and nothing more, is one the writer
// has only begun.
function endsWithinSignature(bytes: Uint8Array): boolean {
  return bytes.length < GZIP_SIGNATURE.length && bytes.every((byte, at) => byte === GZIP_SIGNATURE[at]);
}

// fflate tests the signature of each member as it comes to it; the first one is tested before
// inflating, so a failed test can only be that of the bytes after a member.
function isAfterLastMember(error: unknown): boolean {
  return error instanceof Error && (error as FlateError).code === FlateErrorCode.InvalidHeader;
}

function isUnexpectedEnd(error: unknown): boolean {
  return error instanceof Error && (error as FlateError).code === FlateErrorCode.UnexpectedEOF;
}

/** What one member has given so far, from where it begins in the file. */
class Member {
  crc = 0;
  size = 0;
  constructor(readonly start: number) {}

  add(chunk: Uint8Array): void {
    this.crc = crc32(chunk, this.crc);
    this.size += chunk.length;
  }

  /** Throws unless the trailer that ends at `end` states what the member gave. */
  checkTrailer(bytes: Uint8Array, end: number): void {
    if (end > bytes.length) throw new CutShortError(CUT_SHORT);
    const trailer = new DataView(bytes.buffer, bytes.byteOffset + end - TRAILER_BYTES, TRAILER_BYTES);
    if (trailer.getUint32(0, true) !== this.crc) throw new Error("crc32 mismatch in gzip member");
    if (trailer.getUint32(4, true) !== this.size % 2 ** 32) throw new Error("length mismatch in gzip member");
  }
}

// False when the push met bytes after the last member.
function tryPush(gunzip: Gunzip, chunk: Uint8Array, final = false): boolean {
  try {
    gunzip.push(chunk, final);
    return true;
  } catch (error) {
    if (isUnexpectedEnd(error)) throw new CutShortError((error as Error).message);
    if (!isAfterLastMember(error)) throw error;
    return false;
  }
}

/** Pushes the bytes in slices; resolves with where the slice begins that met bytes after the last member, if one did. */
async function pushSlices(gunzip: Gunzip, bytes: Uint8Array, text: BoundedText): Promise<number | undefined> {
  let at = 0;
  for (const { slice } of slicesOf(bytes)) {
    if (!tryPush(gunzip, slice)) return at;
    at += slice.length;
    text.counted(slice.length);
    await text.pause();
  }
  return undefined;
}

/** The bytes from `from` to the file's end and then the empty member, each a view of one byte where it lies. */
function* singleBytes(bytes: Uint8Array, from: number): Generator<Uint8Array> {
  for (const part of [bytes.subarray(from), EMPTY_MEMBER]) {
    for (let at = 0; at < part.length; at++) yield part.subarray(at, at + 1);
  }
}

/**
 * Where the last member ends when bytes that are no member follow it: fflate stops at them without
 * telling where they begin. It tests them as soon as `HEADER_TEST_BYTES` of them are there, so the
 * member is inflated again up to where the failed push began, and the bytes from there go in one at
 * a time: the one whose push fails is the last of those it tested. That is within the failed push's
 * slice, however many bytes follow it in the file.
 */
async function endBeforeOtherBytes(bytes: Uint8Array, member: Member, failedPush: number, text: BoundedText): Promise<number> {
  const gunzip = new Gunzip((chunk) => text.counted(chunk.length));
  const near = Math.max(member.start, failedPush);
  await pushSlices(gunzip, bytes.subarray(member.start, near), text);
  let pushed = near;
  for (const byte of singleBytes(bytes, near)) {
    pushed += 1;
    if (!tryPush(gunzip, byte)) return pushed - HEADER_TEST_BYTES;
  }
  throw new Error(CUT_SHORT);
}

/** Inflates every member into `text`; throws when the bytes are no gzip file or a member is damaged. */
export async function gunzipInto(bytes: Uint8Array, text: BoundedText): Promise<void> {
  if (endsWithinSignature(bytes)) throw new CutShortError("the gzip file ends within its signature");
  if (!startsAsGzip(bytes)) throw new Error("not a gzip file: the gzip signature is missing");
  let member = new Member(0);
  const gunzip = new Gunzip((chunk) => {
    text.add(chunk);
    member.add(chunk);
  });
  gunzip.onmember = (start) => {
    member.checkTrailer(bytes, start);
    member = new Member(start);
  };
  const failedPush = (await pushSlices(gunzip, bytes, text)) ?? (tryPush(gunzip, EMPTY_MEMBER, true) ? undefined : bytes.length);
  if (failedPush !== undefined) member.checkTrailer(bytes, await endBeforeOtherBytes(bytes, member, failedPush, text));
  // The empty member begins where the file's last member ends. Where that member was cut short, in
  // its header or its deflated data, the inflater took the empty member's bytes for the rest of it.
  else if (member.start !== bytes.length) throw new CutShortError(CUT_SHORT);
}
