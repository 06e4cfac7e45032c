import { beforeEach, describe, expect, it } from "vitest";
import { MemoryStorage } from "../app/testStorage";
import { loadAccountSession } from "../sync/account";
import { memorySecrets } from "../sync/secrets";
import { CloudStandIn } from "../e2e/cloudStandIn";
import { signInUnreachable, signOutAccount, submitAccount, wrongPassword } from "./accountSignIn";
import {
  builtInCloud,
  cloudConfigurable,
  cloudSettings,
  cloudSettingsKey,
  cloudSyncOn,
  saveCloudSettings,
  setCloudSync,
  validCloudUrl,
  validReaderUrl,
} from "./cloudSettings";

describe("cloud addresses", () => {
  it.each<[string, string | null, string | null]>([
    ["https://cloud.example.com/api/v1?x=1", "https://cloud.example.com", "https://cloud.example.com/api/v1"],
    ["  https://read.example.com/reader///  ", "https://read.example.com", "https://read.example.com/reader"],
    ["https://read.example.com/", "https://read.example.com", "https://read.example.com"],
    ["http://127.0.0.1:7431/", "http://127.0.0.1:7431", "http://127.0.0.1:7431"],
    ["http://localhost:3210", "http://localhost:3210", "http://localhost:3210"],
    ["http://cloud.example.com", null, null],
    ["http://127.0.0.1.evil.example", null, null],
    ["ftp://127.0.0.1", null, null],
    ["cloud.example.com", null, null],
    ["", null, null],
  ])("%j", (text, cloud, reader) => {
    expect(validCloudUrl(text)).toBe(cloud);
    expect(validReaderUrl(text)).toBe(reader);
  });

  it("uses the build's addresses when both are valid and never reads the saved ones then", () => {
    const storage = new MemoryStorage();
    saveCloudSettings({ convexUrl: "https://mine.example.com", readerUrl: "https://mine.example.com/r" }, storage);
    const build = { cloud: "https://cloud.framewick.example", web: "https://framewick.example/read/" };
    storage.getItem = () => {
      throw new Error("read");
    };
    expect(cloudSettings(storage, build)).toEqual({ convexUrl: "https://cloud.framewick.example", readerUrl: "https://framewick.example/read" });
    expect(cloudConfigurable(build)).toBe(false);
  });

  it("falls back to the saved addresses, and to none when they are missing, invalid or unreadable", () => {
    const storage = new MemoryStorage();
    const empty = { cloud: "", web: "" };
    expect(builtInCloud(empty)).toBeNull();
    expect(cloudConfigurable(empty)).toBe(true);
    expect(cloudSettings(storage, empty)).toBeNull();
    saveCloudSettings({ convexUrl: "http://127.0.0.1:7431", readerUrl: "http://127.0.0.1:7431/read" }, storage);
    expect(cloudSettings(storage, empty)).toEqual({ convexUrl: "http://127.0.0.1:7431", readerUrl: "http://127.0.0.1:7431/read" });
    storage.setItem(cloudSettingsKey, '{"convexUrl":"http://x.example","readerUrl":"https://r.example"}');
    expect(cloudSettings(storage, empty)).toBeNull();
    storage.setItem(cloudSettingsKey, "{");
    expect(cloudSettings(storage, empty)).toBeNull();
  });

  it("keeps each document's cloud switch, reading failures as off", () => {
    const storage = new MemoryStorage();
    expect(cloudSyncOn("doc1", storage)).toBe(false);
    setCloudSync("doc1", true, storage);
    expect(cloudSyncOn("doc1", storage)).toBe(true);
    setCloudSync("doc1", false, storage);
    expect(storage.getItem("quillary.cloudSync.doc1")).toBe("off");
    storage.refuse = () => true;
    expect(() => setCloudSync("doc1", true, storage)).not.toThrow();
    expect(cloudSyncOn("doc1", undefined)).toBe(false);
  });
});

describe("account sign-in", () => {
  const address = "http://127.0.0.1:7431";
  beforeEach(() => memorySecrets.clear());

  it("signs up, signs in again in another letter case with the stored token as known, and signs out", async () => {
    const cloud = new CloudStandIn();
    const client = cloud.client();
    expect(await submitAccount(client, address, "signUp", { name: " Dana ", email: "Dana@X.io", password: "long enough pass" })).toBeNull();
    const first = await loadAccountSession(address);
    expect(first).toMatchObject({ email: "dana@x.io", name: "Dana" });
    expect(await submitAccount(client, address, "signIn", { name: "", email: " DANA@x.IO", password: "long enough pass" })).toBeNull();
    const signIn = cloud.log.find((c) => c.name === "accounts:signIn")!;
    expect(signIn.args.known).toBe(first!.token);
    expect(await loadAccountSession(address)).toMatchObject({ email: "dana@x.io", name: "Dana" });
    await signOutAccount(client, address, (await loadAccountSession(address))!.token);
    expect(memorySecrets.get(`account:${address}`)).toBe("");
  });

  it("tells the refusals apart", async () => {
    const cloud = new CloudStandIn();
    const client = cloud.client();
    const fields = { name: "", email: "d@x.io", password: "long enough pass" };
    expect(await submitAccount(client, address, "signUp", { ...fields, password: "short" })).toBe("Use at least 10 characters.");
    await submitAccount(client, address, "signUp", fields);
    expect(await submitAccount(client, address, "signUp", fields)).toBe(
      "Couldn't create the account. It may already exist, or sign-ups may be closed on this cloud.",
    );
    expect(await submitAccount(client, address, "signIn", { ...fields, password: "not the one" })).toBe(wrongPassword);
    cloud.lockAfter = 1;
    expect(await submitAccount(client, address, "signIn", fields)).toBe("Too many tries. Wait fifteen minutes, then try again.");
    cloud.accounts.get("d@x.io")!.disabled = true;
    expect(await submitAccount(client, address, "signIn", fields)).toBe("This account has been switched off. Ask the person who invited you.");
    cloud.errors.set("accounts:signIn", "offline");
    expect(await submitAccount(client, address, "signIn", fields)).toBe(signInUnreachable);
  });
});
