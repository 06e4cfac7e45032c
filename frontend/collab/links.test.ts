import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { makeDocument, type ScriptDocument } from "../model/document";
import { saveAccountSession } from "../sync/account";
import { openBox, toBase64Url } from "../sync/boxes";
import { inviteBoxContext, shareBoxContext } from "../sync/labels";
import { installSecretStore, memorySecrets, secretLimit } from "../sync/secrets";
import { CloudStandIn, standInOrigin } from "../e2e/cloudStandIn";
import { answerBytes } from "./cloudClient";
import { accountApi } from "./cloudFunctions";
import { deriveInviteKey, deriveShareKey, inviteUrl, maxSharePayload, sealInvite, sealShare, shareTooLarge, shareUrl, type PrintableDocument } from "./links";
import { fitShareLinks, ShareLinks, type SavedShareLink } from "./shareLinks";
import { sharePrintable } from "./AppCollab";
import { makeBlock } from "../model/document";

const settings = { convexUrl: standInOrigin, readerUrl: `${standInOrigin}/read/` };
const printable = (doc: ScriptDocument): PrintableDocument => ({ id: doc.id, format: doc.format, titlePage: doc.titlePage, blocks: doc.blocks });
const script = (): ScriptDocument => ({ ...makeDocument("feature"), titlePage: { title: "  Night Ferry " } });
const decode = (bytes: Uint8Array) => JSON.parse(new TextDecoder().decode(bytes));

/** What the reader page does: the id from the path, the key from the fragment, the box from the cloud. */
async function openShareLink(cloud: CloudStandIn, url: string, password?: string) {
  const [path, linkKey] = url.split("#");
  const shareId = path.split("/s/")[1];
  const found = (await cloud.call("shares:get", { shareId })) as { box: ArrayBuffer } | null;
  if (!found) return null;
  return decode(await openBox(await deriveShareKey(shareId, linkKey, password), answerBytes(found.box)!, shareBoxContext(shareId)));
}

describe("link keys and addresses", () => {
  it("salts the share key with the share id, and counts a password of spaces as a password", async () => {
    const linkKey = toBase64Url(new Uint8Array(16).fill(3));
    const a = await deriveShareKey("AAAAAAAAAAAAAAAAAAAAAA", linkKey, "pw", 1_000);
    const b = await deriveShareKey("BBBBBBBBBBBBBBBBBBBBBB", linkKey, "pw", 1_000);
    expect(a).toHaveLength(32);
    expect(a).not.toEqual(b);
    const none = await deriveShareKey("AAAAAAAAAAAAAAAAAAAAAA", linkKey, "", 1_000);
    expect(await deriveShareKey("AAAAAAAAAAAAAAAAAAAAAA", linkKey, undefined, 1_000)).toEqual(none);
    expect(await deriveShareKey("AAAAAAAAAAAAAAAAAAAAAA", linkKey, "   ", 1_000)).not.toEqual(none);
    expect((await sealShare({ doc: printable(script()), title: "T", allowPdf: false }, "   ", { iterations: 1_000 })).hasPassword).toBe(true);
  });

  it("makes ids and keys of the right sizes and addresses with one slash before s and i", async () => {
    const sealed = await sealShare({ doc: printable(script()), title: "T", allowPdf: false });
    expect(sealed.shareId).toMatch(/^[A-Za-z0-9_-]{22}$/);
    expect(sealed.linkKey).toMatch(/^[A-Za-z0-9_-]{22}$/);
    expect(sealed.revokeToken).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(sealed.revokeHash).toMatch(/^[0-9a-f]{64}$/);
    expect(shareUrl("https://read.example.com/reader//", "ID", "KEY")).toBe("https://read.example.com/reader/s/ID#KEY");
    expect(inviteUrl("https://framewick.example/", "ID", "KEY")).toBe("https://framewick.example/i/ID#KEY");
  });

  it("seals a payload of exactly 901,120 bytes and refuses one byte more", async () => {
    const base = { doc: printable(script()), title: "", allowPdf: false };
    const size = new TextEncoder().encode(JSON.stringify({ ...base, v: 1, sharedAt: 1 })).length;
    const sized = (n: number) => ({ ...base, title: "x".repeat(n - size) });
    await expect(sealShare(sized(maxSharePayload), undefined, { now: 1 })).resolves.toBeTruthy();
    await expect(sealShare(sized(maxSharePayload + 1), undefined, { now: 1 })).rejects.toThrow(shareTooLarge);
  });

  it("opens an invite with the key from its fragment", async () => {
    const pairing = { v: 2, projectId: "p1", projectName: "Show", deviceId: "dev_1", role: "writer", deviceSecret: "A".repeat(43), keys: {} } as const;
    const sealed = await sealInvite({ pairing, convexUrl: standInOrigin, cloudProjectId: "p9", invitedBy: "D".repeat(100) });
    const payload = decode(await openBox(await deriveInviteKey(sealed.inviteId, sealed.linkKey), sealed.box, inviteBoxContext(sealed.inviteId)));
    expect(payload).toEqual({ pairing, convexUrl: standInOrigin, cloudProjectId: "p9", invitedBy: "D".repeat(80), v: 1 });
  });
});

describe("ShareLinks", () => {
  beforeEach(() => memorySecrets.clear());

  async function signedIn() {
    const cloud = new CloudStandIn();
    const client = cloud.client();
    const session = await accountApi.signUp(client, "d@x.io", "Dana", "long enough pass");
    await saveAccountSession(standInOrigin, { ...session, email: "d@x.io", name: "Dana" });
    const doc = script();
    return { cloud, doc, links: new ShareLinks(settings, doc.id, client, printable, () => cloud.now) };
  }

  it("asks for sign-in first when the document has no cloud registration", async () => {
    const cloud = new CloudStandIn();
    const links = new ShareLinks(settings, "doc1", cloud.client(), printable);
    await expect(links.create(script(), { recipients: "", password: "", days: 7, allowPdf: true })).rejects.toThrow(
      "Sign in to your Framewick Studio account first.",
    );
  });

  it("makes one link per named recipient, each opening to its own name, with the key in no request", async () => {
    const { cloud, doc, links } = await signedIn();
    const made = await links.create(doc, { recipients: "Ana, , Ben ", password: "", days: 7, allowPdf: true });
    expect(made.map((l) => l.recipient)).toEqual(["Ana", "Ben"]);
    expect(made[0].url).toMatch(new RegExp(`^${standInOrigin}/read/s/[A-Za-z0-9_-]{22}#[A-Za-z0-9_-]{22}$`));
    expect(made[0].expiresAt).toBe(cloud.now + 7 * 86_400_000);
    const log = JSON.stringify(cloud.log);
    for (const link of made) expect(log).not.toContain(link.url.split("#")[1]);
    const opened = await openShareLink(cloud, made[1].url);
    expect(opened).toMatchObject({ v: 1, recipient: "Ben", title: "Night Ferry", allowPdf: true, doc: printable(doc) });
    const anyone = await links.create(doc, { recipients: " , ", password: "", days: 1, allowPdf: false });
    expect(anyone).toHaveLength(1);
    expect(await openShareLink(cloud, anyone[0].url)).not.toHaveProperty("recipient");
    expect((await links.saved()).map((s) => s.recipient)).toEqual(["", "Ana", "Ben"]);
  });

  it("carries the printed script and none of its notes, synopses, sections or note threads", async () => {
    const { cloud } = await signedIn();
    const canary = "Quiverwickle";
    const doc: ScriptDocument = {
      ...script(),
      blocks: [
        makeBlock("section", `Act one ${canary}`),
        makeBlock("synopsis", `She wakes ${canary}`),
        makeBlock("scene_heading", "INT. FERRY - NIGHT", { id: "h1" }),
        makeBlock("note", `Cut this ${canary}`),
        makeBlock("action", "The engines hum."),
      ],
      comments: [{ id: "c1", blockId: "h1", at: 0, end: 3, text: `Ask ${canary}`, author: "Dana", createdAt: 1 } as never],
    };
    const links = new ShareLinks(settings, doc.id, cloud.client(), sharePrintable, () => cloud.now);
    const [made] = await links.create(doc, { recipients: "", password: "", days: 7, allowPdf: true });
    const opened = JSON.stringify(await openShareLink(cloud, made.url));
    expect(opened).toContain("The engines hum.");
    expect(opened).toContain("INT. FERRY - NIGHT");
    expect(opened).not.toContain(canary);
  });

  it("opens a password link only with the password", async () => {
    const { cloud, doc, links } = await signedIn();
    const [link] = await links.create(doc, { recipients: "", password: "harbour", days: 7, allowPdf: false });
    expect(link.hasPassword).toBe(true);
    expect(await openShareLink(cloud, link.url, "harbour")).toMatchObject({ v: 1 });
    await expect(openShareLink(cloud, link.url)).rejects.toThrow();
  });

  it("lists with the cloud's counts, revokes, and tidies away what is no longer active", async () => {
    const { cloud, doc, links } = await signedIn();
    expect(await links.list()).toEqual([]);
    expect(cloud.log.some((c) => c.name === "shares:list")).toBe(false);
    const made = await links.create(doc, { recipients: "Ana, Ben", password: "", days: 7, allowPdf: true });
    await openShareLink(cloud, made[0].url);
    const before = cloud.log.length;
    await links.revoke("not-a-share");
    expect(cloud.log.length).toBe(before);
    await links.revoke(made[1].shareId);
    const listed = await links.list();
    expect(listed.map((l) => [l.recipient, l.views, l.active])).toEqual([["Ana", 1, true], ["Ben", 0, false]]);
    // a link made after the listing is kept: it can still be turned off
    await links.create(doc, { recipients: "Cy", password: "", days: 7, allowPdf: true });
    await links.tidy(listed);
    expect((await links.saved()).map((s) => s.recipient).sort()).toEqual(["Ana", "Cy"]);
  });

  it("keeps every link a call published before it failed, and the failed one only as inactive until old links are cleared", async () => {
    const { cloud, doc, links } = await signedIn();
    await links.create(doc, { recipients: "Ana", password: "", days: 7, allowPdf: true });
    let calls = 0;
    const create = cloud.call.bind(cloud);
    cloud.call = async (name, args) => {
      if (name === "shares:create" && ++calls === 2) throw new Error("offline");
      return create(name, args);
    };
    await expect(links.create(doc, { recipients: "Ben, Cy", password: "", days: 7, allowPdf: true })).rejects.toThrow("offline");
    const saved = await links.saved();
    for (const shareId of cloud.shares.keys()) expect(saved.map((s) => s.shareId)).toContain(shareId);
    const listed = await links.list();
    expect(listed.map((l) => [l.recipient, l.active])).toEqual([["Ben", true], ["Cy", false], ["Ana", true]]);
    await links.tidy(listed);
    expect((await links.saved()).map((s) => s.recipient)).toEqual(["Ben", "Ana"]);
  });
});

describe("the saved links within one keychain secret", () => {
  const day = 86_400_000;
  const link = (n: number, expiresAt: number, recipient = `Reader ${n}`): SavedShareLink => ({
    shareId: `share${String(n).padStart(17, "0")}`,
    url: `${standInOrigin}/read/s/share${String(n).padStart(17, "0")}#${"k".repeat(22)}`,
    recipient,
    createdAt: 1_700_000_000_000 + n,
    expiresAt,
    hasPassword: false,
    allowPdf: true,
    revokeToken: "r".repeat(43),
  });
  const bytes = (list: readonly SavedShareLink[]) => new TextEncoder().encode(JSON.stringify(list)).length;

  it("fits a list of exactly the limit, and leaves out the oldest gone entries past it, never a live one", () => {
    const fresh = [link(999, 9e12)];
    const saved = [link(3, 9e12), link(2, 1), link(1, 1)];
    const exact = bytes([...fresh, ...saved]);
    const gone = (s: SavedShareLink) => s.expiresAt === 1;
    expect(fitShareLinks(fresh, saved, gone, exact)).toEqual([...fresh, ...saved]);
    expect(fitShareLinks(fresh, saved, gone, exact - 1)).toEqual([...fresh, link(3, 9e12), link(2, 1)]);
    expect(bytes(fitShareLinks(fresh, saved, gone, exact - 1)!)).toBeLessThanOrEqual(exact - 1);
    expect(fitShareLinks(fresh, saved, gone, bytes([...fresh, link(3, 9e12)]))).toEqual([...fresh, link(3, 9e12)]);
    expect(fitShareLinks(fresh, saved, gone, bytes([...fresh, link(3, 9e12)]) - 1)).toBeNull();
    expect(fitShareLinks(fresh, saved, () => false, exact - 1)).toBeNull();
  });

  // A keychain that holds no more than the host does, and can be told to refuse writes.
  let refuseWrites = false;
  beforeEach(() => {
    refuseWrites = false;
    installSecretStore({
      get: async (name) => memorySecrets.get(name) ?? null,
      set: async (name, value) => {
        if (new TextEncoder().encode(value).length > secretLimit) throw new Error("Secret too large");
        if (refuseWrites) throw new Error("Could not save to the keychain");
        memorySecrets.set(name, value);
      },
      delete: async (name) => void memorySecrets.delete(name),
    });
  });
  afterEach(() => installSecretStore(null));

  /** A signed-in document whose saved list is full: `live` links the cloud holds, then older ones it turned off or that expired. */
  async function full(turnedOff: number, expired: number) {
    memorySecrets.clear();
    const cloud = new CloudStandIn();
    const client = cloud.client();
    const session = await accountApi.signUp(client, "d@x.io", "Dana", "long enough pass");
    await saveAccountSession(standInOrigin, { ...session, email: "d@x.io", name: "Dana" });
    const doc = script();
    const links = new ShareLinks(settings, doc.id, client, printable, () => cloud.now);
    const { projectId } = await links.device();
    const old: SavedShareLink[] = [];
    let n = 0;
    for (; n < expired; n++) old.unshift(link(n, cloud.now - day));
    for (; n < expired + turnedOff; n++) old.unshift(link(n, cloud.now + 30 * day));
    for (const s of old) cloud.shares.set(s.shareId, { projectId, box: new ArrayBuffer(8), revokeHash: "h", hasPassword: false, expiresAt: s.expiresAt, revoked: s.expiresAt > cloud.now, views: 0, lastViewedAt: null });
    // Live links up to the limit: one more link for "Ana" would not fit.
    const live: SavedShareLink[] = [];
    while (bytes([link(n, cloud.now + 30 * day, "Ana"), ...live, ...old]) <= secretLimit) live.unshift(link(n++, cloud.now + 30 * day));
    for (const s of live) cloud.shares.set(s.shareId, { projectId, box: new ArrayBuffer(8), revokeHash: "h", hasPassword: false, expiresAt: s.expiresAt, revoked: false, views: 0, lastViewedAt: null });
    await links.save([...live, ...old]);
    return { cloud, doc, links, live, old, published: () => cloud.log.filter((c) => c.name === "shares:create").length };
  }

  it.each([
    ["turned off", 2, 0],
    ["expired", 0, 2],
    ["turned off and expired", 1, 1],
  ])("leaves out the oldest %s links to make room, and keeps every live one", async (_, turnedOff, expired) => {
    const { doc, links, live, old, published } = await full(turnedOff, expired);
    const [made] = await links.create(doc, { recipients: "Ana", password: "", days: 7, allowPdf: true });
    expect(published()).toBe(1);
    const saved = await links.saved();
    expect(bytes(saved)).toBeLessThanOrEqual(secretLimit);
    expect(saved.slice(0, live.length + 1)).toEqual([made, ...live]);
    // The newest of the old ones stays while it still fits; the oldest goes first.
    expect(saved.slice(live.length + 1)).toEqual(old.slice(0, saved.length - live.length - 1));
    expect(saved.length).toBeLessThan(live.length + 1 + old.length);
  });

  it("refuses a link past the limit with how many are live, publishing nothing", async () => {
    const { doc, links, live, published } = await full(0, 0);
    const before = await links.saved();
    await expect(links.create(doc, { recipients: "Ana", password: "", days: 7, allowPdf: true })).rejects.toThrow(
      `This script already has ${live.length} live links, as many as this computer can keep. Turn off the ones no longer needed, then try again.`,
    );
    expect(live.length).toBeGreaterThan(200);
    expect(published()).toBe(0);
    expect(await links.saved()).toEqual(before);
  });

  it("publishes nothing when the list cannot be saved", async () => {
    const { cloud, doc, links } = await signedIn();
    await links.create(doc, { recipients: "Ana", password: "", days: 7, allowPdf: true });
    refuseWrites = true;
    await expect(links.create(doc, { recipients: "Ben", password: "", days: 7, allowPdf: true })).rejects.toThrow("Could not save to the keychain");
    expect(cloud.shares.size).toBe(1);
    refuseWrites = false;
    expect((await links.saved()).map((s) => s.recipient)).toEqual(["Ana"]);
  });

  async function signedIn() {
    memorySecrets.clear();
    const cloud = new CloudStandIn();
    const client = cloud.client();
    const session = await accountApi.signUp(client, "d@x.io", "Dana", "long enough pass");
    await saveAccountSession(standInOrigin, { ...session, email: "d@x.io", name: "Dana" });
    const doc = script();
    return { cloud, doc, links: new ShareLinks(settings, doc.id, client, printable, () => cloud.now) };
  }
});
