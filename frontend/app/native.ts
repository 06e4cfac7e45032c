// The one module that knows the host's bridge. Everything native sits behind isNativeApp.

export interface HostBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
  ready(): void;
}

declare global {
  interface Window {
    __framewickBridge?: HostBridge;
  }
}

function bridge(): HostBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__framewickBridge;
}

/** True when the page runs inside the desktop shell; evaluated on every call. */
export function isNativeApp(): boolean {
  return bridge() !== undefined;
}

/** One native call: the host's JSON result, or a rejection with its plain sentence. */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject(new Error("Not running inside the app"));
  return b.invoke(cmd, args) as Promise<T>;
}

/** Listens for a host event; returns the function that stops listening. */
export function listen(event: string, handler: (payload: unknown) => void): () => void {
  const b = bridge();
  return b ? b.listen(event, handler) : () => {};
}
