import { describe, expect, it, vi } from "vitest";
import type { CloudClient } from "./cloudClient";
import { closedCloudText, liveCloudClient, oneShotCloudClient, type ConvexModule } from "./convexLoader";

function fakeModule() {
  const calls: string[] = [];
  const listeners: ((online: boolean) => void)[] = [];
  const live: CloudClient = {
    query: async (name) => (calls.push(`query ${name}`), 1),
    mutation: async (name) => (calls.push(`mutation ${name}`), 2),
    watch: (name, _args, onResult) => {
      calls.push(`watch ${name}`);
      onResult("first");
      return () => calls.push(`unwatch ${name}`);
    },
    connected: (listener) => {
      listeners.push(listener);
      listener(true);
      return () => {};
    },
    close: () => void calls.push("close"),
  };
  const module: ConvexModule = { liveConvexClient: () => live, oneShotConvexClient: () => ({ ...live, watch: undefined, connected: undefined }) };
  const load = vi.fn(async () => module);
  return { calls, load, listeners };
}

describe("cloud clients loaded on first use", () => {
  it("loads nothing until the first call, then once", async () => {
    const { load, calls } = fakeModule();
    const client = liveCloudClient("https://a.example", load);
    expect(load).not.toHaveBeenCalled();
    expect(await client.query("q:one", {})).toBe(1);
    expect(await client.mutation("m:two", {})).toBe(2);
    expect(load).toHaveBeenCalledTimes(1);
    expect(calls).toEqual(["query q:one", "mutation m:two"]);
  });

  it("starts a watch asked for before the library arrives, and not one stopped first", async () => {
    const { load, calls } = fakeModule();
    const client = liveCloudClient("https://a.example", load);
    const seen: unknown[] = [];
    const stopEarly = client.watch!("q:early", {}, (v) => seen.push(v), () => {});
    stopEarly();
    const stop = client.watch!("q:kept", {}, (v) => seen.push(v), () => {});
    await client.query("q:any", {});
    expect(seen).toEqual(["first"]);
    stop();
    expect(calls).toEqual(["watch q:kept", "query q:any", "unwatch q:kept"]);
  });

  it("reports offline until the socket's own state arrives, then the live state at once", async () => {
    const { load } = fakeModule();
    const client = liveCloudClient("https://a.example", load);
    const states: boolean[] = [];
    client.connected!((online) => states.push(online));
    await client.query("q:any", {});
    expect(states).toEqual([false, true]);
    const later: boolean[] = [];
    client.connected!((online) => later.push(online));
    expect(later).toEqual([true]);
  });

  it("closes the loaded client once and refuses calls after", async () => {
    const { load, calls } = fakeModule();
    const client = liveCloudClient("https://a.example", load);
    await client.query("q:any", {});
    await client.close();
    await client.close();
    expect(calls.filter((c) => c === "close")).toHaveLength(1);
    await expect(client.query("q:any", {})).rejects.toThrow(closedCloudText);
  });

  it("a closed client never loads, and the one-shot client offers nothing live", async () => {
    const { load } = fakeModule();
    const client = liveCloudClient("https://a.example", load);
    await client.close();
    await expect(client.mutation("m:any", {})).rejects.toThrow(closedCloudText);
    expect(load).not.toHaveBeenCalled();
    const once = oneShotCloudClient("https://a.example", load);
    expect(once.watch).toBeUndefined();
    expect(once.connected).toBeUndefined();
  });
});
