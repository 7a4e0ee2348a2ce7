// Host events: the page registers a callback, the host calls it by number with {event, id, payload}.
import { invoke } from "./invoke";

export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventTarget = { kind: "Any" } | { kind: "Window"; label: string };
export type UnlistenFn = () => Promise<void>;

type Callback = (event: HostEvent<unknown>) => void;

declare global {
  // Placed by the host before the page's script runs; the host calls into it.
  // eslint-disable-next-line no-var
  var __VARDEKO_CALLBACKS__: Map<number, Callback> | undefined;
}

/** The callbacks the host may call; the host's own map when it placed one. */
export function callbacks(): Map<number, Callback> {
  globalThis.__VARDEKO_CALLBACKS__ ??= new Map();
  return globalThis.__VARDEKO_CALLBACKS__;
}

let nextHandler = 1;

export async function listen<T>(
  event: string,
  handler: (event: HostEvent<T>) => void,
  target: EventTarget = { kind: "Any" },
): Promise<UnlistenFn> {
  const handlerId = nextHandler++;
  callbacks().set(handlerId, handler as Callback);
  let eventId: number;
  try {
    eventId = await invoke<number>("event|listen", { event, target, handler: handlerId });
  } catch (error) {
    callbacks().delete(handlerId);
    throw error;
  }
  return async () => {
    callbacks().delete(handlerId);
    await invoke("event|unlisten", { event, eventId });
  };
}
