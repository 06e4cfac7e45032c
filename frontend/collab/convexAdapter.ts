// The cloud backend's own client library behind the narrow CloudClient face. Loaded on demand
// (see convexLoader.ts) so the start-up bundle never carries it.
import { ConvexClient, ConvexHttpClient } from "convex/browser";
import { makeFunctionReference } from "convex/server";
import { ConvexError } from "convex/values";
import type { CloudArgs, CloudClient, Unsubscribe } from "./cloudClient";

const queryRef = (name: string) => makeFunctionReference<"query">(name);
const mutationRef = (name: string) => makeFunctionReference<"mutation">(name);

/** A function's own refusal keeps its sentence; anything else passes through as it came. */
function plainError(error: unknown): unknown {
  if (error instanceof ConvexError && typeof error.data === "string") return new Error(error.data);
  return error;
}

const plain = <T>(promise: Promise<T>): Promise<T> =>
  promise.catch((error: unknown) => {
    throw plainError(error);
  });

/** The live client: reconnects by itself; mutations wait while it is offline. */
export function liveConvexClient(address: string): CloudClient {
  const client = new ConvexClient(address, { unsavedChangesWarning: false });
  return {
    query: (name: string, args: CloudArgs) => plain(client.query(queryRef(name), args)),
    mutation: (name: string, args: CloudArgs) => plain(client.mutation(mutationRef(name), args)),
    watch(name, args, onResult, onError): Unsubscribe {
      const stop = client.onUpdate(queryRef(name), args, (value) => onResult(value), (error) => onError(plainError(error)));
      return () => stop();
    },
    connected(listener): Unsubscribe {
      let last: boolean | null = null;
      const report = (online: boolean) => {
        if (online === last) return;
        last = online;
        listener(online);
      };
      report(client.connectionState().isWebSocketConnected);
      return client.subscribeToConnectionState((state) => report(state.isWebSocketConnected));
    },
    close: () => client.close(),
  };
}

/** One call at a time over plain HTTP: no socket, nothing live. */
export function oneShotConvexClient(address: string): CloudClient {
  const client = new ConvexHttpClient(address);
  return {
    query: (name: string, args: CloudArgs) => plain(client.query(queryRef(name), args)),
    mutation: (name: string, args: CloudArgs) => plain(client.mutation(mutationRef(name), args)),
    close() {},
  };
}
