// The one narrow face of the cloud backend's client library that the rest of the program uses.
// Arguments go out with absent options left out and bytes as an ArrayBuffer of exactly the view's bytes.

export type CloudValue = null | boolean | number | string | ArrayBuffer | CloudValue[] | { [key: string]: CloudValue };
export type CloudArgs = Record<string, CloudValue>;
export type Unsubscribe = () => void;

export interface CloudClient {
  query(name: string, args: CloudArgs): Promise<unknown>;
  mutation(name: string, args: CloudArgs): Promise<unknown>;
  /** Live results; only the live client offers it. */
  watch?(name: string, args: CloudArgs, onResult: (value: unknown) => void, onError: (error: unknown) => void): Unsubscribe;
  /** Reports the live connection's state at once and on every change. */
  connected?(listener: (online: boolean) => void): Unsubscribe;
  close(): Promise<void> | void;
}

/** An ArrayBuffer holding exactly the view's bytes, never its whole underlying buffer. */
export function wireBytes(view: Uint8Array): ArrayBuffer {
  return view.slice().buffer as ArrayBuffer;
}

/** Bytes the client answered (an ArrayBuffer, or already a view). */
export function answerBytes(value: unknown): Uint8Array | null {
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (value instanceof Uint8Array) return value;
  return null;
}

type ArgInput = Record<string, CloudValue | Uint8Array | undefined>;

/** Call arguments with undefined options left out and byte views turned into ArrayBuffers. */
export function cloudArgs(input: ArgInput): CloudArgs {
  const out: CloudArgs = {};
  for (const [key, value] of Object.entries(input)) {
    if (value === undefined) continue;
    out[key] = value instanceof Uint8Array ? wireBytes(value) : value;
  }
  return out;
}
