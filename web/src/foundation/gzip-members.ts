// gzip files as gunzip reads them (RFC 1952): the members one after the other, as one text, and any
// bytes after the last member ignored; mail gateways append such bytes. The web view's own
// decompression stream reads one member, refuses every byte after it and does not tell where it
// ended, so fflate's inflater reads them: it goes on from one member to the next itself.
import { FlateErrorCode, Gunzip, type FlateError } from "fflate";

import { BoundedText, slicesOf } from "./expanded-text";

const GZIP_SIGNATURE = [0x1f, 0x8b, 0x08];

function startsAsGzip(bytes: Uint8Array): boolean {
  return GZIP_SIGNATURE.every((byte, at) => bytes[at] === byte);
}

// fflate tests the signature of each member as it comes to it; the first one is tested before
// inflating, so a failed test can only be that of the bytes after a member.
function isAfterLastMember(error: unknown): boolean {
  return error instanceof Error && (error as FlateError).code === FlateErrorCode.InvalidHeader;
}

/** Inflates every member into `text`; throws when the bytes are no gzip file or a member is damaged. */
export async function gunzipInto(bytes: Uint8Array, text: BoundedText): Promise<void> {
  if (!startsAsGzip(bytes)) throw new Error("not a gzip file: the gzip signature is missing");
  const gunzip = new Gunzip((chunk) => text.add(chunk));
  try {
    for (const { slice, last } of slicesOf(bytes)) {
      gunzip.push(slice, last);
      text.counted(slice.length);
      await text.pause();
    }
  } catch (error) {
    if (!isAfterLastMember(error)) throw error;
  }
}
