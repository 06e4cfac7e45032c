// The shipped cloud client library, end to end over loopback against the stand-in's wire face.
import { version } from "convex";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { CloudStandIn } from "../e2e/cloudStandIn";
import { serveStandInWire, syncPath, wireClientVersion, type StandInWire } from "../e2e/cloudWire";
import { answerBytes, cloudArgs, type CloudClient } from "./cloudClient";
import { liveConvexClient, oneShotConvexClient } from "./convexAdapter";

const until = async (ok: () => boolean, ms = 5_000) => {
  const end = Date.now() + ms;
  while (!ok()) {
    if (Date.now() > end) throw new Error("timed out");
    await new Promise((r) => setTimeout(r, 10));
  }
};

// A box the stand-in takes as sealed under epoch 0 (header byte 1, room for IV and tag).
const sealedLooking = (fill: number) => {
  const box = new Uint8Array(48).fill(fill);
  box[0] = 1;
  return box;
};

describe("the cloud client library against the stand-in's wire face", () => {
  let model: CloudStandIn;
  let wire: StandInWire;
  const open: CloudClient[] = [];
  beforeEach(async () => {
    model = new CloudStandIn();
    wire = await serveStandInWire(model);
  });
  afterEach(async () => {
    for (const client of open.splice(0)) await client.close();
    await wire.close();
  });
  const live = () => {
    const client = liveConvexClient(wire.origin);
    open.push(client);
    return client;
  };

  it("is the pinned version and syncs on its versioned path", async () => {
    expect(version).toBe(wireClientVersion);
    const client = live();
    await client.mutation("projects:create", cloudArgs({ ownerDeviceId: "d1", ownerToken: "t1", ownerName: undefined }));
    expect(wire.received.find((m) => m.type === "Connect")).toBeTruthy();
    expect(syncPath).toBe("/api/1.48.0/sync");
  });

  it("one-shot calls: absent options never sent, bytes arrive as exactly the view's bytes, refusals keep their sentence", async () => {
    const once = oneShotConvexClient(wire.origin);
    const projectId = (await once.mutation("projects:create", cloudArgs({ ownerDeviceId: "d1", ownerToken: "t1", session: undefined }))) as string;
    expect(typeof projectId).toBe("string");
    expect(Object.keys(model.log[0].args).sort()).toEqual(["ownerDeviceId", "ownerToken"]);
    const whole = new Uint8Array(96);
    whole.set(sealedLooking(7), 16);
    const view = whole.subarray(16, 64);
    await once.mutation("sync:push", cloudArgs({ token: "t1", projectId, doc: "script", box: view }));
    const pushed = model.log.at(-1)!.args.box;
    expect(pushed).toBeInstanceOf(ArrayBuffer);
    expect(new Uint8Array(pushed as ArrayBuffer)).toEqual(sealedLooking(7));
    const page = (await once.query("sync:pull", cloudArgs({ token: "t1", projectId, doc: "script" }))) as { updates: { box: unknown }[] };
    expect(answerBytes(page.updates[0].box)).toEqual(sealedLooking(7));
    await expect(once.query("sync:head", cloudArgs({ token: "nope", projectId, doc: "script" }))).rejects.toThrow("Not a member of this project");
    const http = wire.received.filter((m) => m.kind === "http").map((m) => m.body as { args: unknown[] });
    expect(JSON.stringify(http[0].args)).not.toContain("session");
  });

  it("live queries follow every change; a refused mutation rejects with its sentence", async () => {
    const client = live();
    const projectId = (await client.mutation("projects:create", cloudArgs({ ownerDeviceId: "d1", ownerToken: "t1" }))) as string;
    const heads: unknown[] = [];
    const errors: unknown[] = [];
    const stop = client.watch!("sync:head", cloudArgs({ token: "t1", projectId, doc: "script" }), (v) => heads.push(v), (e) => errors.push(e));
    await until(() => heads.length === 1);
    await oneShotConvexClient(wire.origin).mutation("sync:push", cloudArgs({ token: "t1", projectId, doc: "script", box: sealedLooking(3) }));
    await until(() => heads.length === 2);
    expect(heads).toEqual([{ seq: 0 }, { seq: 1 }]);
    await expect(client.mutation("sync:push", cloudArgs({ token: "t1", projectId, doc: "nonsense", box: sealedLooking(3) }))).rejects.toThrow(
      "Unknown document name",
    );
    stop();
    expect(errors).toEqual([]);
  });

  it("reports the socket's state, and a mutation made while it is down waits and lands once", async () => {
    const client = live();
    const states: boolean[] = [];
    client.connected!((online) => states.push(online));
    const projectId = (await client.mutation("projects:create", cloudArgs({ ownerDeviceId: "d1", ownerToken: "t1" }))) as string;
    await until(() => states.at(-1) === true);
    wire.dropSockets();
    await until(() => states.at(-1) === false);
    const pushed = client.mutation("sync:push", cloudArgs({ token: "t1", projectId, doc: "script", box: sealedLooking(5) }));
    await expect(pushed).resolves.toBeNull();
    await until(() => states.at(-1) === true);
    expect(model.projects.get(projectId)!.docs.get("script")).toHaveLength(1);
  });
});
