// Cloud clients that fetch the backend's client library on their first call, so a build (or a
// session) that never uses the cloud never loads it.
import type { CloudArgs, CloudClient, Unsubscribe } from "./cloudClient";

export interface ConvexModule {
  liveConvexClient(address: string): CloudClient;
  oneShotConvexClient(address: string): CloudClient;
}

export type ConvexImport = () => Promise<ConvexModule>;

const importConvex: ConvexImport = () => import("./convexAdapter");

export const closedCloudText = "The cloud connection is closed.";

function lazyClient(make: (m: ConvexModule) => CloudClient, load: ConvexImport, live: boolean): CloudClient {
  let closed = false;
  let ready: Promise<CloudClient> | null = null;
  let loaded: CloudClient | null = null;
  const client = (): Promise<CloudClient> => {
    if (closed) return Promise.reject(new Error(closedCloudText));
    ready ??= load().then((m) => {
      if (closed) throw new Error(closedCloudText);
      loaded = make(m);
      return loaded;
    });
    return ready;
  };
  // A subscription asked for before the library arrives starts once it has, unless stopped first.
  const later = (start: (c: CloudClient) => Unsubscribe | undefined, onError?: (error: unknown) => void): Unsubscribe => {
    let stopped = false;
    let stop: Unsubscribe | undefined;
    client().then(
      (c) => {
        if (!stopped) stop = start(c);
      },
      (error: unknown) => {
        if (!stopped) onError?.(error);
      },
    );
    return () => {
      stopped = true;
      stop?.();
    };
  };
  const face: CloudClient = {
    query: (name: string, args: CloudArgs) => client().then((c) => c.query(name, args)),
    mutation: (name: string, args: CloudArgs) => client().then((c) => c.mutation(name, args)),
    async close() {
      if (closed) return;
      closed = true;
      const started = ready;
      ready = null;
      loaded = null;
      if (started) await started.then((c) => c.close(), () => {});
    },
  };
  if (!live) return face;
  face.watch = (name, args, onResult, onError) => later((c) => c.watch?.(name, args, onResult, onError), onError);
  face.connected = (listener) => {
    // Once the library is here the live state answers at once; before, the socket isn't open yet.
    if (loaded?.connected) return loaded.connected(listener);
    listener(false);
    return later((c) => c.connected?.(listener));
  };
  return face;
}

/** The live client (a socket that reconnects by itself), loaded on first use. */
export const liveCloudClient = (address: string, load: ConvexImport = importConvex): CloudClient =>
  lazyClient((m) => m.liveConvexClient(address), load, true);

/** The one-shot HTTP client, loaded on first use. */
export const oneShotCloudClient = (address: string, load: ConvexImport = importConvex): CloudClient =>
  lazyClient((m) => m.oneShotConvexClient(address), load, false);
