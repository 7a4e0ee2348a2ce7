// CRC-32 as gzip and ZIP state it (ISO 3309, the reflected polynomial 0xedb88320), over data that
// comes in chunks. fflate computes one when it compresses but keeps it to itself.

const TABLE = Uint32Array.from({ length: 256 }, (_, byte) => {
  let crc = byte;
  for (let bit = 0; bit < 8; bit++) crc = crc & 1 ? 0xedb88320 ^ (crc >>> 1) : crc >>> 1;
  return crc;
});

/** The CRC-32 of the data that gave `crc` followed by `bytes`; 0 is that of no data. */
export function crc32(bytes: Uint8Array, crc = 0): number {
  let c = ~crc;
  for (let at = 0; at < bytes.length; at++) c = TABLE[(c ^ bytes[at]) & 0xff] ^ (c >>> 8);
  return ~c >>> 0;
}
