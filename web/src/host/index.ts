export { HostApp, HostDialog, HostFs, HostLog, HostPath, HostSql, HostStore, HostWindow } from "./services";
export type { DialogFilter, DirEntry, ExecuteResult, FileStat, JsonValue, LogLevel, LogRecord, MessageDialogOptions } from "./services";
export { listen, type HostEvent, type UnlistenFn } from "./event";
export { invoke } from "./invoke";
export { setTransport, type Transport } from "./transport";
