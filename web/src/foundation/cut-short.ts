// A compressed file whose bytes end before its format says they do. So looks a file that is still
// being written, which is worth reading again later, where other damage is not.
export class CutShortError extends Error {}
