// The page's one way to the native side: the bridge object that the desktop host installs
// before this script runs. It is looked up at every call and never cached, so a plain browser
// (no bridge) always takes the caller's fallback.

export interface HostEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type HostEventHandler = (event: HostEvent) => void;

export interface VeldrinHost {
  // Resolves with the command's JSON answer; rejects with its error value, which for the
  // launcher's own commands is a plain string, not an Error.
  invoke(name: string, args?: unknown): Promise<unknown>;
  // Keeps the callback and asks the event module ("plugin:event|listen") to listen for any
  // target; resolves with the numeric subscription id.
  listen(event: string, callback: HostEventHandler): Promise<number>;
  // Drops the callback and tells the event module ("plugin:event|unlisten") to stop.
  unlisten(event: string, id: number): Promise<void>;
}

declare global {
  // eslint-disable-next-line no-var
  var __VELDRIN_HOST__: VeldrinHost | undefined;
}

function host(): VeldrinHost | undefined {
  return globalThis.__VELDRIN_HOST__;
}

export function isDesktop(): boolean {
  return host() !== undefined;
}

export const NOT_IN_DESKTOP = "The desktop launcher is not available.";

export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = host();
  if (!bridge) return Promise.reject(NOT_IN_DESKTOP);
  return bridge.invoke(name, args) as Promise<T>;
}

export type Unlisten = () => void;

// Subscribes to a native event; the callback gets each event's payload. A refused
// subscription rejects with the host's plain text. Unlistening never fails the caller.
export async function listen<T>(event: string, onEvent: (payload: T) => void): Promise<Unlisten> {
  const bridge = host();
  if (!bridge) throw NOT_IN_DESKTOP;
  const id = await bridge.listen(event, (received) => onEvent(received.payload as T));
  return () => {
    bridge.unlisten(event, id).catch(() => undefined);
  };
}

// The bridge as stores and services receive it, so that tests can pass their own.
export interface Bridge {
  isDesktop(): boolean;
  invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T>;
  listen<T>(event: string, onEvent: (payload: T) => void): Promise<Unlisten>;
}

export const hostBridge: Bridge = { isDesktop, invoke, listen };
