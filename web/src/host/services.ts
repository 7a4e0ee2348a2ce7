// Typed wrappers of the host services the page uses. Each fails with the host's text unchanged.
import { hostConstants } from "./constants";
import { listen, type HostEvent, type UnlistenFn } from "./event";
import { invoke, invokeRaw } from "./invoke";

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

export const HostSql = {
  /** Opens the database; the answer is the address, which names it in every later request. */
  open: (url: string) => invoke<string>("sql|load", { db: url }),
  async execute(db: string, query: string, values: JsonValue[] = []): Promise<ExecuteResult> {
    const [rowsAffected, lastInsertId] = await invoke<[number, number]>("sql|execute", { db, query, values });
    return { rowsAffected, lastInsertId };
  },
  select: <T = Record<string, JsonValue>>(db: string, query: string, values: JsonValue[] = []) =>
    invoke<T[]>("sql|select", { db, query, values }),
};

export const HostStore = {
  /** The store's resource id. */
  open: (path: string) => invoke<number>("store|load", { path }),
  /** The value, or undefined when the key is absent (a stored null is present). */
  async get<T = JsonValue>(rid: number, key: string): Promise<T | undefined> {
    const [value, exists] = await invoke<[T, boolean]>("store|get", { rid, key });
    return exists ? value : undefined;
  },
  set: (rid: number, key: string, value: JsonValue) => invoke<void>("store|set", { rid, key, value }),
  save: (rid: number) => invoke<void>("store|save", { rid }),
};

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

/** A regular file's size in bytes and its last modification, in milliseconds since the epoch. */
export interface FileStat {
  size: number;
  mtimeMs: number;
}

export const HostFs = {
  listDirectory: (path: string) => invoke<DirEntry[]>("fs|read_dir", { path }),
  exists: (path: string) => invoke<boolean>("fs|exists", { path }),
  stat: (path: string) => invoke<FileStat>("fs|stat", { path }),
  readText: (path: string) => invoke<string>("fs|read_text_file", { path }),
  async readBytes(path: string): Promise<Uint8Array> {
    return invoke<Uint8Array>("fs|read_file", { path });
  },
  /** Moves a file into another folder under its own name; gives the path it now has, which is beside
   * `newPath` under a free name when that name is taken. */
  rename: (oldPath: string, newPath: string) => invoke<string>("fs|rename", { oldPath, newPath }),
  writeText: (path: string, text: string) =>
    invokeRaw<void>("fs|write_text_file", {
      body: new TextEncoder().encode(text),
      headers: { path: encodeURIComponent(path), options: "{}" },
    }),
};

/** The host's number of the program's resource folder. */
const RESOURCE_DIRECTORY = 11;

export const HostPath = {
  resourcePath: (path: string) => invoke<string>("path|resolve_directory", { directory: RESOURCE_DIRECTORY, path }),
  get separator(): string {
    return hostConstants().pathSeparator;
  },
};

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface MessageDialogOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
}

export const HostDialog = {
  pickFolder: () =>
    invoke<string | null>("dialog|open", {
      options: { directory: true, recursive: true, canCreateDirectories: true },
    }),
  pickSavePath: (filters: DialogFilter[]) =>
    invoke<string | null>("dialog|save", { options: { canCreateDirectories: true, filters } }),
  showMessage: (message: string, options: MessageDialogOptions = {}) =>
    invoke<boolean>("dialog|message", { message, title: options.title ?? null, kind: options.kind ?? null }),
};

export type LogLevel = 1 | 2 | 3 | 4 | 5;

export interface LogRecord {
  level: LogLevel;
  message: string;
}

export const HostLog = {
  write: (level: LogLevel, message: string, location: string) =>
    invoke<void>("log|write", { level, message, location }),
  subscribe: (handler: (record: LogRecord) => void): Promise<UnlistenFn> =>
    listen<LogRecord>("log://log", (event: HostEvent<LogRecord>) => handler(event.payload)),
};

export const HostApp = {
  name: () => invoke<string>("app|name"),
  version: () => invoke<string>("app|version"),
};

const CLOSE_REQUESTED = "window://close-requested";

export const HostWindow = {
  setTitle: (title: string) => invoke<void>("window|set_title", { label: hostConstants().windowLabel, value: title }),
  /** While registered, a close request of the window comes here instead of closing it. */
  onCloseRequest: (handler: () => void): Promise<UnlistenFn> => {
    const label = hostConstants().windowLabel;
    return listen(CLOSE_REQUESTED, () => handler(), { kind: "Window", label });
  },
  close: () => invoke<void>("window|close", { label: hostConstants().windowLabel }),
};
