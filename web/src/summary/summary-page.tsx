// The summary page; until it is built, an empty page at "/".
export function summaryPage() {
  return <div />;
}
