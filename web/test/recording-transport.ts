// Notes every request the page sends, in the order sent, on its way to the host.
import type { LogRecord } from "../src/host";
import { setTransport, webViewTransport, type Transport } from "../src/host/transport";

export interface SentRequest {
  name: string;
  args: Record<string, unknown>;
}

export interface Recording {
  sent: SentRequest[];
  names(): string[];
  /** The page's own log lines, as it sent them. */
  logLines(): LogRecord[];
  clear(): void;
  /** Puts the web view's channel back. */
  restore(): void;
}

/** Passes each request on to `host`; without one (page logic tested alone) only log writes are answered. */
export function recordRequests(host?: Transport): Recording {
  const sent: SentRequest[] = [];
  setTransport({
    invoke(name, request) {
      sent.push({ name, args: (request.args ?? {}) as Record<string, unknown> });
      if (host) return host.invoke(name, request);
      return name === "log|write" ? Promise.resolve(null) : Promise.reject(`no host here for ${name}`);
    },
  });
  return {
    sent,
    names: () => sent.map((request) => request.name),
    logLines: () =>
      sent
        .filter((request) => request.name === "log|write")
        .map(({ args }) => ({ level: args.level as LogRecord["level"], message: args.message as string })),
    clear: () => sent.splice(0),
    restore: () => setTransport(webViewTransport),
  };
}
