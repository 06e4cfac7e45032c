import { afterEach, describe, expect, it } from "vitest";
import {
  activeAccountSession,
  clearAccountSession,
  CloudDeviceUnreadable,
  ensureCloudDevice,
  forgetUnreadableCloudDevice,
  loadAccountSession,
  saveAccountSession,
  unreadableCloudDevice,
  type CloudProjectClient,
} from "./account";
import { deleteSecret, installSecretStore, memorySecrets, readSecret, writeSecret, type SecretStore } from "./secrets";

const cloud = "https://cloud.example";

function recordingClient(delay = 0): CloudProjectClient & { calls: unknown[] } {
  const calls: unknown[] = [];
  return {
    calls,
    async createCloudProject(args) {
      calls.push(args);
      await new Promise((r) => setTimeout(r, delay));
      return `cp_${calls.length}`;
    },
  };
}

afterEach(() => {
  memorySecrets.clear();
  installSecretStore(null);
});

describe("secrets facade", () => {
  it("keeps secrets in memory outside the app", async () => {
    expect(await readSecret("project-secret:p")).toBeNull();
    await writeSecret("project-secret:p", "abc");
    expect(await readSecret("project-secret:p")).toBe("abc");
    await deleteSecret("project-secret:p");
    await deleteSecret("project-secret:never");
    expect(await readSecret("project-secret:p")).toBeNull();
  });

  it("passes an installed store's failures on unchanged", async () => {
    const failing: SecretStore = {
      get: () => Promise.reject(new Error("Could not read the keychain")),
      set: () => Promise.reject(new Error("Could not save to the keychain")),
      delete: () => Promise.resolve(null),
    };
    installSecretStore(failing);
    await expect(readSecret("x")).rejects.toThrow("Could not read the keychain");
    await expect(writeSecret("x", "y")).rejects.toThrow("Could not save to the keychain");
  });
});

describe("account sessions", () => {
  it("is active only before it expires, and signing out stores the empty text", async () => {
    await saveAccountSession(cloud, { token: "t", expiresAt: 5_000, email: "a@b.c" });
    expect(await activeAccountSession(cloud, 4_999)).toMatchObject({ token: "t" });
    expect(await activeAccountSession(cloud, 5_000)).toBeNull();
    await clearAccountSession(cloud);
    expect(await loadAccountSession(cloud)).toBeNull();
    expect(memorySecrets.get(`account:${cloud}`)).toBe("");
  });

  it("reads a damaged session as none", async () => {
    for (const text of ["{", "null", '{"expiresAt": 9e15}', "[]"]) {
      await writeSecret(`account:${cloud}`, text);
      expect(await loadAccountSession(cloud)).toBeNull();
    }
  });
});

describe("ensureCloudDevice", () => {
  const signIn = () => saveAccountSession(cloud, { token: "session", expiresAt: Date.now() + 60_000 });

  it("registers once, stores the record in its field order and answers it later without a session", async () => {
    await signIn();
    const client = recordingClient();
    const device = await ensureCloudDevice(client, cloud, "doc_p1", "Ann");
    expect(Object.keys(device)).toEqual(["convexUrl", "projectId", "deviceId", "token"]);
    expect(device).toMatchObject({ convexUrl: cloud, projectId: "cp_1" });
    expect(device.deviceId).toMatch(/^mac-[A-Za-z0-9_-]{12}$/);
    expect(device.token).toHaveLength(43);
    expect(client.calls).toEqual([{ deviceId: device.deviceId, token: device.token, sessionToken: "session", ownerName: "Ann" }]);
    await clearAccountSession(cloud);
    expect(await ensureCloudDevice(client, cloud, "doc_p1")).toEqual(device);
    expect(client.calls).toHaveLength(1);
  });

  it("needs a session for another address, and leaves out a missing owner name", async () => {
    await writeSecret("cloud-device:doc_p1", JSON.stringify({ convexUrl: "https://old.example", projectId: "x", deviceId: "mac-AAAAAAAAAAAA", token: "a".repeat(43) }));
    const client = recordingClient();
    await expect(ensureCloudDevice(client, cloud, "doc_p1")).rejects.toThrow("Sign in to your Framewick Studio account first.");
    await signIn();
    const device = await ensureCloudDevice(client, cloud, "doc_p1");
    expect(client.calls[0]).not.toHaveProperty("ownerName");
    expect(JSON.parse((await readSecret("cloud-device:doc_p1"))!)).toEqual(device);
  });

  it("makes one cloud project for overlapping first calls", async () => {
    await signIn();
    const client = recordingClient(5);
    const [a, b] = await Promise.all([ensureCloudDevice(client, cloud, "doc_p1"), ensureCloudDevice(client, cloud, "doc_p1")]);
    expect(client.calls).toHaveLength(1);
    expect(a).toEqual(b);
  });

  it.each([
    ["not JSON", "{"],
    ["missing its token", JSON.stringify({ convexUrl: cloud, projectId: "cp", deviceId: "mac-AAAAAAAAAAAA" })],
    ["a malformed device id", JSON.stringify({ convexUrl: cloud, projectId: "cp", deviceId: "x", token: "a".repeat(43) })],
  ])("fails on a stored record %s instead of registering anew, until it is registered again", async (_, text) => {
    await signIn();
    await writeSecret("cloud-device:doc_p1", text);
    const client = recordingClient();
    await expect(ensureCloudDevice(client, cloud, "doc_p1")).rejects.toThrow(CloudDeviceUnreadable);
    expect(client.calls).toHaveLength(0);
    expect(await forgetUnreadableCloudDevice("doc_p1")).toBe(true);
    const fresh = await ensureCloudDevice(client, cloud, "doc_p1");
    expect(client.calls).toHaveLength(1);
    expect(JSON.parse((await readSecret("cloud-device:doc_p1"))!)).toEqual(fresh);
  });

  it("says what happened to an unreadable registration, and keeps a readable one when asked to register again", async () => {
    expect(unreadableCloudDevice).toBe("This project's cloud registration on this computer can't be read.");
    await signIn();
    const first = await ensureCloudDevice(recordingClient(), cloud, "doc_p1");
    expect(await forgetUnreadableCloudDevice("doc_p1")).toBe(false);
    expect(await forgetUnreadableCloudDevice("doc_never")).toBe(false);
    expect(await ensureCloudDevice(recordingClient(), cloud, "doc_p1")).toEqual(first);
  });

  it("stores nothing when the cloud refuses", async () => {
    await signIn();
    const client: CloudProjectClient = { createCloudProject: () => Promise.reject(new Error("Cloud is down")) };
    await expect(ensureCloudDevice(client, cloud, "doc_p1")).rejects.toThrow("Cloud is down");
    expect(await readSecret("cloud-device:doc_p1")).toBeNull();
  });
});
