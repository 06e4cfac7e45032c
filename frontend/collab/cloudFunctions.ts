// The table of the cloud's server functions and the call groups built on it.
import { subtleCrypto, toBase64Url } from "../sync/boxes";
import { joinLabel } from "../sync/labels";
import type { Role } from "../sync/roles";
import { answerBytes, cloudArgs, type CloudClient, type CloudValue, type Unsubscribe } from "./cloudClient";

export const cloudFunctions = Object.freeze({
  push: { name: "sync:push", kind: "mutation" },
  pull: { name: "sync:pull", kind: "query" },
  uploadUrl: { name: "sync:uploadUrl", kind: "mutation" },
  saveMedia: { name: "media:save", kind: "mutation" },
  mediaUrl: { name: "media:url", kind: "query" },
  rotate: { name: "projects:rotate", kind: "mutation" },
  rekey: { name: "projects:rekey", kind: "query" },
  createProject: { name: "projects:create", kind: "mutation" },
  members: { name: "projects:members", kind: "query" },
  revokeDevice: { name: "projects:revoke", kind: "mutation" },
  addDevice: { name: "projects:addDevice", kind: "mutation" },
  head: { name: "sync:head", kind: "live" },
  presenceSet: { name: "presence:set", kind: "mutation" },
  presenceList: { name: "presence:list", kind: "live" },
  inviteCreate: { name: "invites:create", kind: "mutation" },
  inviteList: { name: "invites:list", kind: "query" },
  accountSignUp: { name: "accounts:signUp", kind: "mutation" },
  accountSignIn: { name: "accounts:signIn", kind: "mutation" },
  accountSignOut: { name: "accounts:signOut", kind: "mutation" },
  accountMe: { name: "accounts:me", kind: "query" },
  feedbackSend: { name: "feedback:send", kind: "mutation" },
  shareCreate: { name: "shares:create", kind: "mutation" },
  shareRevoke: { name: "shares:revoke", kind: "mutation" },
  shareList: { name: "shares:list", kind: "query" },
} as const);

export type CloudFunctionKey = keyof typeof cloudFunctions;

/** A box up to this size travels inside the push call; a larger one is uploaded first. */
export const inlineBoxLimit = 921_600;
export const presenceMaxAge = 120_000;
export const presenceStateLimit = 700;
export const minPasswordLength = 10;
export const accountKeyIterations = 600_000;
export const accountKeyLabel = "framewick.cloud.account-key.v1";

/** The key epoch a box's header names; 0 for the epoch-0 form and for anything else. */
export function headerEpoch(box: Uint8Array): number {
  if (box[0] !== 2 || box.length < 5) return 0;
  return ((box[1] << 24) | (box[2] << 16) | (box[3] << 8) | box[4]) >>> 0;
}

function call(client: CloudClient, key: CloudFunctionKey, args: Parameters<typeof cloudArgs>[0]): Promise<unknown> {
  const fn = cloudFunctions[key];
  const wire = cloudArgs(args);
  return fn.kind === "mutation" ? client.mutation(fn.name, wire) : client.query(fn.name, wire);
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** The calling device: its cloud token and the cloud project id. */
export interface CloudDeviceAuth {
  token: string;
  projectId: string;
}

export type FetchLike = (input: string, init?: RequestInit) => Promise<Response>;

/** https anywhere, or plain http on exactly 127.0.0.1 (the loopback stand-in of tests). */
function allowedStorageUrl(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  return url.protocol === "https:" || (url.protocol === "http:" && url.hostname === "127.0.0.1");
}

export async function uploadBox(address: string, bytes: Uint8Array, fetcher: FetchLike = fetch): Promise<string> {
  if (!allowedStorageUrl(address)) throw new Error("Refusing a non-HTTPS upload URL");
  const response = await fetcher(address, {
    method: "POST",
    headers: { "Content-Type": "application/octet-stream" },
    body: bytes.slice().buffer as ArrayBuffer,
  });
  if (!response.ok) throw new Error(`Upload failed (${response.status})`);
  const answer: unknown = await response.json();
  if (!isObject(answer) || typeof answer.storageId !== "string") throw new Error("Upload failed (no storage id)");
  return answer.storageId;
}

export async function downloadBox(address: string, fetcher: FetchLike = fetch): Promise<Uint8Array> {
  if (!allowedStorageUrl(address)) throw new Error("Refusing a non-HTTPS download URL");
  const response = await fetcher(address, { method: "GET" });
  if (!response.ok) throw new Error(`Download failed (${response.status})`);
  return new Uint8Array(await response.arrayBuffer());
}

export interface PulledEntry {
  seq: number;
  by?: string;
  box: Uint8Array;
}

export interface PullPage {
  updates: PulledEntry[];
  more: boolean;
}

export interface PresenceEntry {
  deviceId: string;
  name?: string;
  doc: string;
  box: Uint8Array | null;
  updatedAt: number;
}

export interface RelayEnvelope {
  deviceId: string;
  box: Uint8Array;
}

export interface RelayApi {
  push(doc: string, box: Uint8Array, snapshot?: boolean): Promise<void>;
  pull(doc: string, after: number): Promise<PullPage>;
  watch?(doc: string, onSeq: (seq: number) => void, onError: (error: unknown) => void): Unsubscribe;
  watchPresence?(onEntries: (entries: PresenceEntry[]) => void, onError: (error: unknown) => void): Unsubscribe;
  setPresence(doc: string, box: Uint8Array | null): Promise<void>;
  members(): Promise<{ deviceId: string; name: string }[]>;
  putMedia(assetId: string, box: Uint8Array): Promise<void>;
  getMedia(assetId: string): Promise<Uint8Array | null>;
  rotate?(epoch: number, envelopes: readonly RelayEnvelope[]): Promise<void>;
  rekey(after: number): Promise<{ epoch: number; box: Uint8Array } | null>;
}

const entriesOf = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

export function relayApi(client: CloudClient, device: CloudDeviceAuth, fetcher: FetchLike = fetch): RelayApi {
  const { token, projectId } = device;
  const upload = async (doc: string, box: Uint8Array): Promise<string> => {
    const address = await call(client, "uploadUrl", { token, projectId, doc });
    if (typeof address !== "string") throw new Error("Upload failed (no address)");
    return uploadBox(address, box, fetcher);
  };
  const api: RelayApi = {
    async push(doc, box, snapshot) {
      const extra = snapshot ? { snapshot: true } : {};
      if (box.length <= inlineBoxLimit) {
        await call(client, "push", { token, projectId, doc, box, ...extra });
        return;
      }
      const storageId = await upload(doc, box);
      await call(client, "push", { token, projectId, doc, storageId, epoch: headerEpoch(box), ...extra });
    },
    async pull(doc, after) {
      const answer = await call(client, "pull", { token, projectId, doc, after });
      const page = isObject(answer) ? answer : {};
      const updates: PulledEntry[] = [];
      for (const raw of entriesOf(page.updates)) {
        if (!isObject(raw) || typeof raw.seq !== "number") continue;
        const inline = answerBytes(raw.box);
        const box = inline ?? (typeof raw.url === "string" ? await downloadBox(raw.url, fetcher) : new Uint8Array(0));
        const entry: PulledEntry = { seq: raw.seq, box };
        if (typeof raw.by === "string") entry.by = raw.by;
        updates.push(entry);
      }
      return { updates, more: page.more === true };
    },
    async setPresence(doc, box) {
      await call(client, "presenceSet", { token, projectId, doc, box: box ?? undefined });
    },
    async members() {
      const list = entriesOf(await call(client, "members", { token, projectId }));
      return list.filter(isObject).flatMap((m) =>
        typeof m.deviceId === "string" ? [{ deviceId: m.deviceId, name: typeof m.name === "string" ? m.name : "" }] : [],
      );
    },
    async putMedia(assetId, box) {
      const storageId = await upload("production", box);
      await call(client, "saveMedia", { token, projectId, assetId, storageId });
    },
    async getMedia(assetId) {
      const address = await call(client, "mediaUrl", { token, projectId, assetId });
      return typeof address === "string" ? downloadBox(address, fetcher) : null;
    },
    async rotate(epoch, envelopes) {
      const list: CloudValue[] = envelopes.map((e) => cloudArgs({ deviceId: e.deviceId, box: e.box }));
      await call(client, "rotate", { token, projectId, epoch, envelopes: list });
    },
    async rekey(after) {
      const answer = await call(client, "rekey", { token, projectId, after });
      const box = isObject(answer) ? answerBytes(answer.box) : null;
      return isObject(answer) && typeof answer.epoch === "number" && box ? { epoch: answer.epoch, box } : null;
    },
  };
  const { watch } = client;
  if (watch) {
    api.watch = (doc, onSeq, onError) =>
      watch.call(client, cloudFunctions.head.name, cloudArgs({ token, projectId, doc }), (value) => {
        const seq = isObject(value) ? value.seq : value;
        if (typeof seq === "number") onSeq(seq);
      }, onError);
    api.watchPresence = (onEntries, onError) =>
      watch.call(client, cloudFunctions.presenceList.name, cloudArgs({ token, projectId }), (value) => {
        const entries: PresenceEntry[] = [];
        for (const raw of entriesOf(value)) {
          if (!isObject(raw) || typeof raw.deviceId !== "string" || typeof raw.doc !== "string" || typeof raw.updatedAt !== "number") continue;
          const entry: PresenceEntry = { deviceId: raw.deviceId, doc: raw.doc, box: answerBytes(raw.box), updatedAt: raw.updatedAt };
          if (typeof raw.name === "string") entry.name = raw.name;
          entries.push(entry);
        }
        onEntries(entries);
      }, onError);
  }
  return api;
}

export async function createCloudProject(
  client: CloudClient,
  deviceId: string,
  token: string,
  options: { name?: string; session?: string } = {},
): Promise<string> {
  const id = await call(client, "createProject", { ownerDeviceId: deviceId, ownerToken: token, ownerName: options.name, session: options.session });
  if (typeof id !== "string") throw new Error("The cloud didn't create the project.");
  return id;
}

/** PBKDF2-SHA-256 of the NFKC password, salted with the account label and the cleaned e-mail. */
export async function deriveAccountKey(email: string, password: string, iterations = accountKeyIterations): Promise<string> {
  const utf8 = new TextEncoder();
  const subtle = subtleCrypto();
  const base = await subtle.importKey("raw", utf8.encode(password.normalize("NFKC")) as BufferSource, "PBKDF2", false, ["deriveBits"]);
  const salt = utf8.encode(joinLabel(accountKeyLabel, email.trim().toLowerCase()));
  const bits = await subtle.deriveBits({ name: "PBKDF2", hash: "SHA-256", salt: salt as BufferSource, iterations }, base, 256);
  return toBase64Url(new Uint8Array(bits));
}

export type SignInAnswer = { token: string; expiresAt: number } | { error: string };

export const accountApi = {
  async signUp(client: CloudClient, email: string, name: string, password: string): Promise<{ token: string; expiresAt: number }> {
    if (password.length < minPasswordLength) throw new Error("Use at least 10 characters.");
    const accountKey = await deriveAccountKey(email, password);
    const answer = await call(client, "accountSignUp", { email, name, accountKey });
    if (!isObject(answer) || typeof answer.token !== "string" || typeof answer.expiresAt !== "number") throw new Error("The cloud refused the account.");
    return { token: answer.token, expiresAt: answer.expiresAt };
  },
  async signIn(client: CloudClient, email: string, password: string, known?: string): Promise<SignInAnswer> {
    const accountKey = await deriveAccountKey(email, password);
    const answer = await call(client, "accountSignIn", { email, accountKey, known });
    if (isObject(answer) && answer.ok === true && typeof answer.token === "string" && typeof answer.expiresAt === "number") {
      return { token: answer.token, expiresAt: answer.expiresAt };
    }
    return { error: isObject(answer) && typeof answer.reason === "string" ? answer.reason : "unknown" };
  },
  async signOut(client: CloudClient, session: string): Promise<void> {
    await call(client, "accountSignOut", { session });
  },
  async me(client: CloudClient, session: string): Promise<{ email: string; name: string } | null> {
    const answer = await call(client, "accountMe", { session });
    return isObject(answer) && typeof answer.email === "string" ? { email: answer.email, name: typeof answer.name === "string" ? answer.name : "" } : null;
  },
};

export interface FeedbackRecord {
  kind: string;
  text: string;
  version: string;
  platform: string;
  install: string;
  contact?: string;
}

export async function sendFeedback(client: CloudClient, record: FeedbackRecord): Promise<void> {
  await call(client, "feedbackSend", { ...record });
}

export interface ShareListing {
  shareId: string;
  views: number;
  lastViewedAt: number | null;
  active: boolean;
}

export function sharesApi(client: CloudClient, device: CloudDeviceAuth) {
  const { token, projectId } = device;
  return {
    async publish(share: { shareId: string; box: Uint8Array; hasPassword: boolean; revokeHash: string; expiresAt?: number }): Promise<number | null> {
      const answer = await call(client, "shareCreate", { token, projectId, ...share });
      return isObject(answer) && typeof answer.expiresAt === "number" ? answer.expiresAt : typeof answer === "number" ? answer : null;
    },
    async list(): Promise<ShareListing[]> {
      return entriesOf(await call(client, "shareList", { token, projectId }))
        .filter(isObject)
        .flatMap((s) =>
          typeof s.shareId === "string"
            ? [{ shareId: s.shareId, views: typeof s.views === "number" ? s.views : 0, lastViewedAt: typeof s.lastViewedAt === "number" ? s.lastViewedAt : null, active: s.active === true }]
            : [],
        );
    },
    /** Sent without the device's token: the revoke token alone proves the right. */
    async revoke(shareId: string, revokeToken: string): Promise<void> {
      await call(client, "shareRevoke", { shareId, revokeToken });
    },
  };
}

export interface CloudDeviceRecord {
  deviceId: string;
  role: Role;
  tokenHash: string;
  name: string;
}

export interface InviteRecord extends CloudDeviceRecord {
  inviteId: string;
  box: Uint8Array;
  expiresAt: number;
}

export function devicesApi(client: CloudClient, device: CloudDeviceAuth) {
  const { token, projectId } = device;
  return {
    async addDevice(record: CloudDeviceRecord): Promise<void> {
      await call(client, "addDevice", { token, projectId, ...record });
    },
    async revoke(deviceId: string): Promise<void> {
      await call(client, "revokeDevice", { token, projectId, deviceId });
    },
    async create(invite: InviteRecord): Promise<number | null> {
      const answer = await call(client, "inviteCreate", { token, projectId, ...invite });
      return isObject(answer) && typeof answer.expiresAt === "number" ? answer.expiresAt : null;
    },
    list: (): Promise<unknown> => call(client, "inviteList", { token, projectId }),
  };
}

