import { transport, type RawRequest } from "./transport";

/** One host request; fails with the host's text unchanged. */
export function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return transport().invoke(name, { args }) as Promise<T>;
}

/** A request whose body travels as raw bytes, with its arguments in headers. */
export function invokeRaw<T>(name: string, request: Required<Pick<RawRequest, "body" | "headers">>): Promise<T> {
  return transport().invoke(name, request) as Promise<T>;
}
