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

interface ChannelMessage {
  name: string;
  args: string;
  headers?: string;
  body?: Uint8Array;
}

interface WebKitChannel {
  postMessage(message: ChannelMessage): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { vardeko?: WebKitChannel } };
  }
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The web view's script message channel: arguments as JSON text, answers as JSON text or bytes. */
export const webViewTransport: Transport = {
  async invoke(name, request) {
    const channel = window.webkit?.messageHandlers?.vardeko;
    if (!channel) throw "the host's request channel is not available";
    const message: ChannelMessage = { name, args: JSON.stringify(request.args ?? {}) };
    if (request.headers) message.headers = JSON.stringify(request.headers);
    if (request.body) message.body = request.body;
    let answer: unknown;
    try {
      answer = await channel.postMessage(message);
    } catch (error) {
      throw errorText(error);
    }
    return typeof answer === "string" ? JSON.parse(answer) : answer;
  },
};

let current: Transport = webViewTransport;

export function setTransport(transport: Transport): void {
  current = transport;
}

export function transport(): Transport {
  return current;
}
