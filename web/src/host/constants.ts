// Values the host places in the page before its script runs.

interface HostConstants {
  windowLabel: string;
  webviewLabel: string;
  pathSeparator: string;
  pathDelimiter: string;
}

declare global {
  // eslint-disable-next-line no-var
  var __VARDEKO__: HostConstants | undefined;
}

export function hostConstants(): HostConstants {
  const constants = globalThis.__VARDEKO__;
  if (!constants) throw new Error("the host's page constants are missing");
  return constants;
}
