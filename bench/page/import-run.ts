// Bundled by the import benchmark and run in the program's page: imports one folder with the
// page's own ReportProcessor through the page's own host library, and counts the requests it sends.
import { ReportProcessor } from "../../web/src/report/report-processor";

export interface RequestFigures {
  count: number;
  /** Summed round trips, ms; the page's clock ticks in whole ms, so only many of them make a mean. */
  ms: number;
}

export interface ImportFigures {
  seconds: number;
  files: number;
  requests: Record<string, RequestFigures>;
  errors: string[];
}

declare global {
  // eslint-disable-next-line no-var
  var __benchImport: (source: string, processed: string) => Promise<ImportFigures>;
}

globalThis.__benchImport = async (source, processed) => {
  const send = globalThis.__VARDEKO_INVOKE__!;
  const requests: Record<string, RequestFigures> = {};
  // The host's function is not writable; it can be replaced only as a property.
  const replace = (value: typeof send) =>
    Object.defineProperty(globalThis, "__VARDEKO_INVOKE__", { value, configurable: true });
  replace((name, ...rest) => {
    const figures = (requests[name] ??= { count: 0, ms: 0 });
    const start = performance.now();
    const answer = send(name, ...rest);
    const done = () => {
      figures.count++;
      figures.ms += performance.now() - start;
    };
    answer.then(done, done);
    return answer;
  });
  try {
    const processor = new ReportProcessor();
    const started = performance.now();
    let state = await processor.init(source, processed);
    while (!state.finished) state = await processor.next();
    const seconds = (performance.now() - started) / 1000;
    return { seconds, files: state.nFiles, requests, errors: processor.errors.map((e) => `${e.path}: ${e.message}`) };
  } finally {
    replace(send);
  }
};
