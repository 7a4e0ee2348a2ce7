// The configuration page; until it is built, an empty page at "/config".
export function ConfigPage() {
  return <div />;
}
