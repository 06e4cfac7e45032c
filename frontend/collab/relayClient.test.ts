import { describe, expect, it, vi } from "vitest";
import { deriveRoleKeys, newProjectSecret, sealBox, sha256Hex } from "../sync/boxes";
import { updateBoxContext } from "../sync/labels";
import { Replica } from "../sync/replica";
import type { Role } from "../sync/roles";
import { CloudStandIn, standInOrigin } from "../e2e/cloudStandIn";
import { answerBytes } from "./cloudClient";
import {
  accountApi,
  createCloudProject,
  deriveAccountKey,
  devicesApi,
  downloadBox,
  inlineBoxLimit,
  relayApi,
  uploadBox,
  type PullPage,
  type RelayApi,
} from "./cloudFunctions";
import { RelayClient, isCloudOrigin } from "./relayClient";

const projectId = "proj1";

async function cloudProject() {
  const cloud = new CloudStandIn();
  const client = cloud.client();
  const secret = newProjectSecret();
  const cloudId = await createCloudProject(client, "desktop", "tok-owner", { name: "Dana" });
  const join = async (deviceId: string, role: Exclude<Role, "owner">, name = deviceId) => {
    const token = `tok-${deviceId}`;
    await devicesApi(client, { token: "tok-owner", projectId: cloudId }).addDevice({ deviceId, role, tokenHash: await sha256Hex(token), name });
    return token;
  };
  const relay = async (deviceId: string, role: Role, token: string, docNames?: string[]) => {
    const replica = new Replica({ deviceId, projectId, role, docNames });
    const api = relayApi(client, { token, projectId: cloudId }, cloud.fetch);
    return new RelayClient(api, replica, await deriveRoleKeys(secret, projectId, role));
  };
  return { cloud, client, cloudId, secret, join, relay };
}

const textOf = (relay: RelayClient, doc = "script:main") => relay.replica.docs.get(doc)?.getText("t").toString();
const calls = (cloud: CloudStandIn, name: string) => cloud.log.filter((c) => c.name === name);
const fakeBox = (size: number, first = 1) => {
  const box = new Uint8Array(size).fill(7);
  box[0] = first;
  return box;
};

describe("relay api calls", () => {
  it("pushes a box of exactly 921,600 bytes inline and a larger one through an upload, with the header's epoch", async () => {
    const p = await cloudProject();
    const api = relayApi(p.client, { token: "tok-owner", projectId: p.cloudId }, p.cloud.fetch);
    await api.push("script:main", fakeBox(inlineBoxLimit));
    await api.push("script:main", fakeBox(inlineBoxLimit + 1));
    const pushes = calls(p.cloud, "sync:push");
    expect((pushes[0].args.box as ArrayBuffer).byteLength).toBe(inlineBoxLimit);
    expect(pushes[1].args).toEqual({ token: "tok-owner", projectId: p.cloudId, doc: "script:main", storageId: expect.any(String), epoch: 0 });
    expect(calls(p.cloud, "sync:uploadUrl")).toHaveLength(1);
    // The large entry comes back as an address and is downloaded.
    const page = await api.pull("script:main", 1);
    expect(page.updates.map((u) => u.box.length)).toEqual([inlineBoxLimit + 1]);
  });

  it("sends exactly the view's bytes and leaves absent options out", async () => {
    const p = await cloudProject();
    const api = relayApi(p.client, { token: "tok-owner", projectId: p.cloudId }, p.cloud.fetch);
    const whole = fakeBox(200);
    await api.push("script:main", whole.subarray(0, 100));
    await api.setPresence("script:main", null);
    const [push] = calls(p.cloud, "sync:push");
    expect(push.args.box).toBeInstanceOf(ArrayBuffer);
    expect((push.args.box as ArrayBuffer).byteLength).toBe(100);
    expect("snapshot" in push.args).toBe(false);
    expect("box" in calls(p.cloud, "presence:set")[0].args).toBe(false);
    expect(calls(p.cloud, "projects:create")[0].args).toEqual({ ownerDeviceId: "desktop", ownerToken: "tok-owner", ownerName: "Dana" });
    for (const call of p.cloud.log) expect(Object.values(call.args)).not.toContain(null);
  });

  it.each([
    ["https://files.example.com/a", true],
    [`${standInOrigin}/storage/x`, true],
    ["http://127.0.0.1/storage/x", true],
    ["http://localhost:7431/storage/x", false],
    ["http://127.0.0.1.evil.example/storage/x", false],
    ["http://10.0.0.4/storage/x", false],
    ["ftp://127.0.0.1/x", false],
    ["not an address", false],
  ])("downloads and uploads only over https or loopback http: %s", async (address, allowed) => {
    const fetcher = vi.fn(async () => Response.json({ storageId: "s1" }));
    const download = downloadBox(address, fetcher);
    const upload = uploadBox(address, new Uint8Array(3), fetcher);
    if (allowed) {
      await expect(download).resolves.toBeInstanceOf(Uint8Array);
      await expect(upload).resolves.toBe("s1");
    } else {
      await expect(download).rejects.toThrow("Refusing a non-HTTPS download URL");
      await expect(upload).rejects.toThrow("Refusing a non-HTTPS upload URL");
      expect(fetcher).not.toHaveBeenCalled();
    }
  });

  it("reports a failing upload or download by its status", async () => {
    const fetcher = async () => new Response("", { status: 503 });
    await expect(uploadBox("https://x.example/u", new Uint8Array(1), fetcher)).rejects.toThrow("Upload failed (503)");
    await expect(downloadBox("https://x.example/d", fetcher)).rejects.toThrow("Download failed (503)");
  });
});

describe("the relay client", () => {
  it("carries a writer's keystrokes to the owner and back, never pushing cloud updates again", async () => {
    const p = await cloudProject();
    const owner = await p.relay("desktop", "owner", "tok-owner");
    const writer = await p.relay("mac-b", "writer", await p.join("mac-b", "writer"), ["script:main"]);
    const errors: unknown[] = [];
    await owner.live("script:main", (e) => errors.push(e));
    await writer.live("script:main", (e) => errors.push(e));
    owner.replica.docs.get("script:main")!.getText("t").insert(0, "FADE IN:");
    await owner.flush();
    await vi.waitFor(() => expect(textOf(writer)).toBe("FADE IN:"));
    writer.replica.docs.get("script:main")!.getText("t").insert(8, " EXT. PIER");
    await writer.flush();
    await vi.waitFor(() => expect(textOf(owner)).toBe("FADE IN: EXT. PIER"));
    await owner.flush();
    expect(calls(p.cloud, "sync:push").map((c) => c.args.token)).toEqual(["tok-owner", "tok-mac-b"]);
    expect(owner.positions()).toEqual({ "script:main": 2 });
    expect(errors).toEqual([]);
  });

  it("skips an entry it cannot open for good and still applies the rest", async () => {
    const p = await cloudProject();
    const owner = await p.relay("desktop", "owner", "tok-owner");
    await owner.attach("script:main");
    const doc = owner.replica.docs.get("script:main")!;
    p.cloud.corruptNext = true;
    doc.getText("t").insert(0, "A");
    doc.getText("t").insert(1, "B");
    await owner.flush();
    // An entry sealed under an epoch this keyring lacks.
    const stranger = await sealBox(new Uint8Array(32), new Uint8Array(4), updateBoxContext(projectId, "script:main"), 9);
    await relayApi(p.client, { token: "tok-owner", projectId: p.cloudId }).push("script:main", stranger);
    const reader = await p.relay("desktop", "owner", "tok-owner");
    expect(await reader.pull("script:main")).toEqual({ applied: 1, rejected: 2 });
    expect(reader.positions()).toEqual({ "script:main": 3 });
    expect(await reader.pull("script:main")).toEqual({ applied: 0, rejected: 0 });
  });

  it("ends a pull on an empty page that says more, and pulls once more for any number of head changes meanwhile", async () => {
    const replica = new Replica({ deviceId: "desktop", projectId, role: "owner" });
    let release: (page: PullPage) => void = () => {};
    const pull = vi.fn(() => new Promise<PullPage>((resolve) => (release = resolve)));
    const api = { pull } as unknown as RelayApi;
    const relay = new RelayClient(api, replica, await deriveRoleKeys(newProjectSecret(), projectId, "owner"));
    const first = relay.catchUp("script:main");
    await vi.waitFor(() => expect(pull).toHaveBeenCalledTimes(1));
    expect(relay.catchUp("script:main")).toBe(first);
    relay.catchUp("script:main");
    relay.catchUp("script:main");
    release({ updates: [], more: true });
    await vi.waitFor(() => expect(pull).toHaveBeenCalledTimes(2));
    release({ updates: [], more: true });
    await first;
    expect(pull).toHaveBeenCalledTimes(2);
    expect(relay.pulling.size).toBe(0);
  });

  it("follows a failed push with the document's whole state after the next one succeeds", async () => {
    const p = await cloudProject();
    const owner = await p.relay("desktop", "owner", "tok-owner");
    const failures: string[] = [];
    owner.onPushFailed = (doc) => failures.push(doc);
    await owner.attach("script:main");
    const text = owner.replica.docs.get("script:main")!.getText("t");
    p.cloud.errors.set("sync:push", "network");
    text.insert(0, "lost ");
    await owner.flush();
    p.cloud.errors.delete("sync:push");
    text.insert(5, "found");
    await owner.flush();
    expect(failures).toEqual(["script:main"]);
    expect(calls(p.cloud, "sync:push").map((c) => c.args.snapshot === true)).toEqual([false, false, true]);
    const reader = await p.relay("desktop", "owner", "tok-owner");
    await reader.pull("script:main");
    expect(textOf(reader)).toBe("lost found");
  });

  it("refuses oversized updates and presence before sealing", async () => {
    const p = await cloudProject();
    const owner = await p.relay("desktop", "owner", "tok-owner");
    await expect(owner.push("script:main", new Uint8Array(8_388_609))).rejects.toThrow("Update too large for the relay");
    const state = (size: number) => {
      const base = { user: "D", color: "#336699", doc: "script:main", status: "" };
      return { ...base, status: "x".repeat(size - new TextEncoder().encode(JSON.stringify(base)).length) };
    };
    await expect(owner.setPresence(state(701))).rejects.toThrow("Cursor state too large");
    expect(calls(p.cloud, "presence:set")).toHaveLength(0);
    await owner.setPresence({ user: "D", color: "#336699", doc: "script:main" });
    expect(calls(p.cloud, "presence:set")).toHaveLength(1);
  });

  it("lists others' presence under the cloud's names, without its own, stale or unreadable entries", async () => {
    const p = await cloudProject();
    const owner = await p.relay("desktop", "owner", "tok-owner");
    const writer = await p.relay("mac-b", "writer", await p.join("mac-b", "writer", "Sam"), ["script:main"]);
    const stale = await p.relay("mac-c", "writer", await p.join("mac-c", "writer", "Old"), ["script:main"]);
    await stale.setPresence({ user: "x", color: "#111111", doc: "script:main" });
    p.cloud.now += 120_001;
    await owner.setPresence({ user: "Dana", color: "#222222", doc: "script:main" });
    await writer.setPresence({ user: "pretends", color: "#333333", doc: "script:main", blockId: "b1" });
    const lists: unknown[] = [];
    const stop = owner.watchPresence((list) => lists.push(list), () => {}, () => p.cloud.now);
    await vi.waitFor(() => expect(lists.at(-1)).toEqual([{ deviceId: "mac-b", name: "Sam", state: { user: "Sam", color: "#333333", doc: "script:main", blockId: "b1" } }]));
    await writer.setPresence(null, "script:main");
    await vi.waitFor(() => expect(lists.at(-1)).toEqual([]));
    stop();
  });

  it("rotates keys forward only, compacting each document in the order given", async () => {
    const p = await cloudProject();
    const owner = await p.relay("desktop", "owner", "tok-owner");
    await expect(owner.rotate(0, newProjectSecret(), [], [])).rejects.toThrow("Key epochs only move forward");
    const fresh = newProjectSecret();
    await owner.rotate(1, fresh, [{ deviceId: "mac-b", box: new Uint8Array(40) }], ["budget", "script:main", "production"]);
    const pushes = calls(p.cloud, "sync:push");
    expect(pushes.map((c) => [c.args.doc, c.args.snapshot])).toEqual([["budget", true], ["script:main", true], ["production", true]]);
    expect(pushes.every((c) => answerBytes(c.args.box)![0] === 2)).toBe(true);
    expect(owner.currentKeys()).toEqual(await deriveRoleKeys(fresh, projectId, "owner", 1));
  });
});

describe("the stand-in enforces what the desktop cannot", () => {
  it("refuses a crew phone's script push, a revoked token and a push below the epoch", async () => {
    const p = await cloudProject();
    const crew = await p.relay("phone", "crew", await p.join("phone", "crew"));
    await expect(crew.api.push("script:main", fakeBox(40))).rejects.toThrow("Your role cannot change this document.");
    const writerToken = await p.join("mac-b", "writer");
    await devicesApi(p.client, { token: "tok-owner", projectId: p.cloudId }).revoke("mac-b");
    const writer = relayApi(p.client, { token: writerToken, projectId: p.cloudId });
    await expect(writer.pull("script:main", 0)).rejects.toThrow("This device was removed");
    const owner = await p.relay("desktop", "owner", "tok-owner");
    await owner.rotate(1, newProjectSecret(), [], []);
    await expect(owner.api.push("script:main", fakeBox(40))).rejects.toThrow("This key epoch has been retired");
  });
});

describe("accounts", () => {
  it("derives one 43-character key for the cleaned e-mail and the NFKC password", async () => {
    const a = await deriveAccountKey(" Dana@Example.COM ", "ﬁle password", 1_000);
    expect(a).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(await deriveAccountKey("dana@example.com", "file password", 1_000)).toBe(a);
    expect(await deriveAccountKey("dana@example.com", "file passworD", 1_000)).not.toBe(a);
  });

  it("refuses a short password before sending anything, and tells sign-in refusals apart", async () => {
    const p = await cloudProject();
    await expect(accountApi.signUp(p.client, "d@x.io", "Dana", "123456789")).rejects.toThrow("Use at least 10 characters.");
    expect(p.cloud.log.filter((c) => c.name.startsWith("accounts:"))).toEqual([]);
    const session = await accountApi.signUp(p.client, "d@x.io", "Dana", "long enough pass");
    expect(calls(p.cloud, "accounts:signUp")[0].args).toEqual({ email: "d@x.io", name: "Dana", accountKey: expect.stringMatching(/^[A-Za-z0-9_-]{43}$/) });
    expect(JSON.stringify(p.cloud.log)).not.toContain("long enough pass");
    expect(await accountApi.me(p.client, session.token)).toEqual({ email: "d@x.io", name: "Dana" });
    const signedIn = await accountApi.signIn(p.client, "D@X.io", "long enough pass", session.token);
    expect(signedIn).toEqual({ token: expect.any(String), expiresAt: expect.any(Number) });
    expect(calls(p.cloud, "accounts:signIn")[0].args.known).toBe(session.token);
    expect(await accountApi.signIn(p.client, "d@x.io", "wrong password")).toEqual({ error: "wrong" });
    p.cloud.lockAfter = 1;
    expect(await accountApi.signIn(p.client, "d@x.io", "long enough pass")).toEqual({ error: "locked" });
    p.cloud.accounts.get("d@x.io")!.disabled = true;
    expect(await accountApi.signIn(p.client, "d@x.io", "long enough pass")).toEqual({ error: "disabled" });
  });
});

it("marks cloud origins", () => {
  expect(isCloudOrigin({ cloud: true, by: null })).toBe(true);
  expect(isCloudOrigin("host")).toBe(false);
});
