// How requests reach the host. The web view's channel is the default; tests put another in its place.

export interface RawRequest {
  args?: unknown;
  body?: Uint8Array;
  headers?: Record<string, string>;
}

/** Resolves with the answer (JSON value, or bytes for raw answers); rejects with the host's text. */
export interface Transport {
  invoke(name: string, request: RawRequest): Promise<unknown>;
}

/**
 * Placed in the page's main frame by the program's web process extension: sends one request over
 * the web view's socket. Arguments and headers travel as JSON text, raw bytes as they are; the
 * Promise gives the parsed JSON answer or a Uint8Array, and rejects with the host's text.
 */
type ChannelFunction = (name: string, args: string, headers?: string, body?: Uint8Array) => Promise<unknown>;

declare global {
  // eslint-disable-next-line no-var
  var __VARDEKO_INVOKE__: ChannelFunction | undefined;
}

/** The web view's request channel. */
export const webViewTransport: Transport = {
  invoke(name, request) {
    const channel = globalThis.__VARDEKO_INVOKE__;
    if (!channel) return Promise.reject("the host's request channel is not available");
    const headers = request.headers && JSON.stringify(request.headers);
    return channel(name, JSON.stringify(request.args ?? {}), headers, request.body);
  },
};

let current: Transport = webViewTransport;

export function setTransport(transport: Transport): void {
  current = transport;
}

export function transport(): Transport {
  return current;
}
