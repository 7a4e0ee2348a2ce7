// Records the requests the page sends while passing each on to the real host unchanged.
import type { LogRecord } from "../src/host";
import { setTransport } from "../src/host/transport";
import type { HeadlessHost } from "./headless-host";

export interface SentRequest {
  name: string;
  args: Record<string, unknown>;
}

export interface RequestLog {
  requests: SentRequest[];
  /** The page's log lines, in the order the page sent them. */
  logLines(): LogRecord[];
  /** The queries of the SQL statements sent. */
  statements(): string[];
  /** From now on, requests of that name fail with the text instead of reaching the host. */
  refuse(name: string, text: string): void;
  clear(): void;
}

export function recordRequests(host: HeadlessHost): RequestLog {
  const requests: SentRequest[] = [];
  const refused = new Map<string, string>();
  setTransport({
    invoke(name, request) {
      requests.push({ name, args: (request.args ?? {}) as Record<string, unknown> });
      if (refused.has(name)) return Promise.reject(refused.get(name));
      return host.transport.invoke(name, request);
    },
  });
  const named = (name: string) => requests.filter((request) => request.name === name);
  return {
    requests,
    logLines: () => named("log|write").map(({ args }) => ({ level: args.level, message: args.message }) as LogRecord),
    statements: () => named("sql|execute").map(({ args }) => args.query as string),
    refuse: (name, text) => refused.set(name, text),
    clear: () => {
      requests.splice(0);
      refused.clear();
    },
  };
}
