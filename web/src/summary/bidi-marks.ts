// Texts from report files are shown as their senders wrote them, and a sender may write direction
// controls: an override turns "\u202Emoc.elgoog" into what reads "google.com". Each control is shown
// as its code point instead, so that the text reads in the order it was stored and the control is
// seen; the texts themselves are stored and exported unchanged.

// The embeddings, overrides and their end (U+202A to U+202E), the isolates and theirs (U+2066 to U+2069).
const DIRECTION_CONTROL = /[\u202a-\u202e\u2066-\u2069]/g;

/** The text with every direction control replaced by a visible "<U+XXXX>"; null and absent give "". */
export function markBidiControls(text: string | null | undefined): string {
  return (text ?? "").replace(DIRECTION_CONTROL, (control) => `<U+${control.charCodeAt(0).toString(16).toUpperCase()}>`);
}
