// How requests reach the host. The web view's channel is the default; tests put another in its place.
import { base64ToBytes, bytesToBase64 } from "./base64";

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
  body?: string; // base64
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

/** The web view's script message channel: arguments and answers as JSON text, raw bytes as base64. */
export const webViewTransport: Transport = {
  async invoke(name, request) {
    const channel = window.webkit?.messageHandlers?.vardeko;
    if (!channel) throw "the host's request channel is not available";
    const message: ChannelMessage = { name, args: JSON.stringify(request.args ?? {}) };
    if (request.headers) message.headers = JSON.stringify(request.headers);
    if (request.body) message.body = bytesToBase64(request.body);
    let answer: unknown;
    try {
      answer = await channel.postMessage(message);
    } catch (error) {
      throw errorText(error);
    }
    if (typeof answer === "string") return JSON.parse(answer);
    return base64ToBytes((answer as { bytes: string }).bytes);
  },
};

let current: Transport = webViewTransport;

export function setTransport(transport: Transport): void {
  current = transport;
}

export function transport(): Transport {
  return current;
}
