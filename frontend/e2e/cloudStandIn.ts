// Test-only stand-in for the cloud backend: one in-memory model that enforces what the desktop
// cannot (token hashes, owner-only calls, role rights per document, revoked tokens, key epochs,
// account key hashes), logs every call and has fault switches. `inProcessClient` is its face for
// Vitest; storage addresses are served by `fetch`.
import { boxEpoch, sha256Hex } from "../sync/boxes";
import { isDocName, isRole, mayWrite, type Role } from "../sync/roles";
import type { CloudArgs, CloudClient, Unsubscribe } from "../collab/cloudClient";

interface Device {
  deviceId: string;
  role: Role;
  tokenHash: string;
  name: string;
  revoked: boolean;
}

interface Entry {
  seq: number;
  by: string;
  box?: ArrayBuffer;
  storageId?: string;
}

interface Project {
  id: string;
  epoch: number;
  devices: Map<string, Device>;
  docs: Map<string, Entry[]>;
  presence: Map<string, { deviceId: string; name: string; doc: string; box: ArrayBuffer; updatedAt: number }>;
  envelopes: { epoch: number; deviceId: string; box: ArrayBuffer }[];
}

interface Account {
  email: string;
  name: string;
  keyHash: string;
  failures: number;
  disabled: boolean;
}

export interface CallRecord {
  name: string;
  args: CloudArgs;
  at: number;
}

export const standInOrigin = "http://127.0.0.1:7431";
const pageSize = 50;

const fail = (message: string): never => {
  throw new Error(message);
};
const text = (value: unknown, field: string): string => (typeof value === "string" && value.length > 0 ? value : fail(`Bad ${field}`));
const bytes = (value: unknown, field: string): ArrayBuffer => (value instanceof ArrayBuffer ? value : fail(`Bad ${field}`));

export class CloudStandIn {
  readonly projects = new Map<string, Project>();
  readonly accounts = new Map<string, Account>();
  readonly sessions = new Map<string, { email: string; expiresAt: number }>();
  readonly shares = new Map<string, { projectId: string; box: ArrayBuffer; revokeHash: string; hasPassword: boolean; expiresAt: number; revoked: boolean; views: number; lastViewedAt: number | null }>();
  readonly invites = new Map<string, { projectId: string; box: ArrayBuffer; expiresAt: number }>();
  readonly storage = new Map<string, ArrayBuffer>();
  readonly log: CallRecord[] = [];
  readonly delays = new Map<string, number>();
  /** Calls by name held until the promise settles. */
  readonly holds = new Map<string, Promise<unknown>>();
  /** The names of the calls now waiting out a delay or a hold. */
  readonly waiting: string[] = [];
  readonly errors = new Map<string, string>();
  readonly watchers = new Set<() => void>();
  now = Date.now();
  corruptNext = false;
  /** Called once inside the next pull, before it answers (to bump a head meanwhile). */
  duringPull: (() => void) | null = null;
  lockAfter = 5;
  private counter = 0;

  private id(prefix: string): string {
    return `${prefix}${(++this.counter).toString(36)}`;
  }

  private async device(args: CloudArgs): Promise<{ project: Project; device: Device }> {
    const project = this.projects.get(text(args.projectId, "project")) ?? fail("Unknown project");
    const hash = await sha256Hex(text(args.token, "token"));
    const device = [...project.devices.values()].find((d) => d.tokenHash === hash) ?? fail("Not a member of this project");
    if (device.revoked) fail("This device was removed");
    return { project, device };
  }

  private async owner(args: CloudArgs) {
    const found = await this.device(args);
    if (found.device.role !== "owner") fail("Only the owner may do that");
    return found;
  }

  private async slowHash(accountKey: string): Promise<string> {
    const subtle = globalThis.crypto.subtle;
    const base = await subtle.importKey("raw", new TextEncoder().encode(accountKey), "PBKDF2", false, ["deriveBits"]);
    const bits = await subtle.deriveBits({ name: "PBKDF2", hash: "SHA-256", salt: new TextEncoder().encode("stand-in"), iterations: 20_000 }, base, 256);
    return Buffer.from(bits).toString("hex");
  }

  private changed(): void {
    for (const watcher of this.watchers) watcher();
  }

  async call(name: string, args: CloudArgs): Promise<unknown> {
    this.log.push({ name, args, at: this.now });
    for (const [key, value] of Object.entries(args)) if (value === null) fail(`Argument ${key} is null`);
    const delay = this.delays.get(name);
    const hold = this.holds.get(name);
    if (delay || hold) {
      this.waiting.push(name);
      try {
        if (delay) await new Promise((resolve) => setTimeout(resolve, delay));
        await hold;
      } finally {
        this.waiting.splice(this.waiting.indexOf(name), 1);
      }
    }
    const error = this.errors.get(name);
    if (error) fail(error);
    const answer = await this.run(name, args);
    this.changed();
    return answer;
  }

  async run(name: string, args: CloudArgs): Promise<unknown> {
    switch (name) {
      case "projects:create": {
        if (args.session !== undefined && !this.sessions.has(text(args.session, "session"))) fail("Sign in first");
        const id = this.id("p");
        const owner: Device = { deviceId: text(args.ownerDeviceId, "device"), role: "owner", tokenHash: await sha256Hex(text(args.ownerToken, "token")), name: typeof args.ownerName === "string" ? args.ownerName : "Owner", revoked: false };
        this.projects.set(id, { id, epoch: 0, devices: new Map([[owner.deviceId, owner]]), docs: new Map(), presence: new Map(), envelopes: [] });
        return id;
      }
      case "projects:addDevice": {
        const { project } = await this.owner(args);
        const role = isRole(args.role) && args.role !== "owner" ? args.role : fail("Bad role");
        const deviceId = text(args.deviceId, "device");
        project.devices.set(deviceId, { deviceId, role, tokenHash: text(args.tokenHash, "token hash"), name: text(args.name, "name"), revoked: false });
        return null;
      }
      case "projects:revoke": {
        const { project } = await this.owner(args);
        const device = project.devices.get(text(args.deviceId, "device"));
        if (device && device.role !== "owner") device.revoked = true;
        for (const [key, entry] of project.presence) if (entry.deviceId === device?.deviceId) project.presence.delete(key);
        return null;
      }
      case "projects:members": {
        const { project } = await this.device(args);
        return [...project.devices.values()].filter((d) => !d.revoked).map((d) => ({ deviceId: d.deviceId, name: d.name }));
      }
      case "projects:rotate": {
        const { project } = await this.owner(args);
        const epoch = typeof args.epoch === "number" && args.epoch > project.epoch ? args.epoch : fail("Key epochs only move forward");
        project.epoch = epoch;
        for (const e of Array.isArray(args.envelopes) ? args.envelopes : []) {
          const envelope = e as CloudArgs;
          project.envelopes.push({ epoch, deviceId: text(envelope.deviceId, "device"), box: bytes(envelope.box, "box") });
        }
        return null;
      }
      case "projects:rekey": {
        const { project, device } = await this.device(args);
        const after = typeof args.after === "number" ? args.after : 0;
        const found = project.envelopes.filter((e) => e.deviceId === device.deviceId && e.epoch > after).at(-1);
        return found ? { epoch: found.epoch, box: found.box } : null;
      }
      case "sync:uploadUrl": {
        await this.device(args);
        return `${standInOrigin}/upload/${this.id("u")}`;
      }
      case "sync:push": {
        const { project, device } = await this.device(args);
        const doc = isDocName(args.doc) ? args.doc : fail("Unknown document name");
        if (!mayWrite(device.role, doc)) fail("Your role cannot change this document.");
        let box: ArrayBuffer | undefined;
        let storageId: string | undefined;
        let epoch: number;
        if (args.box !== undefined) {
          box = bytes(args.box, "box");
          epoch = boxEpoch(new Uint8Array(box)) ?? fail("Not a sealed box");
        } else {
          storageId = text(args.storageId, "storage id");
          if (!this.storage.has(storageId)) fail("Unknown storage id");
          epoch = typeof args.epoch === "number" ? args.epoch : fail("Bad epoch");
        }
        if (epoch < project.epoch) fail("This key epoch has been retired");
        const entries = project.docs.get(doc) ?? [];
        if (this.corruptNext && box) {
          this.corruptNext = false;
          const broken = new Uint8Array(box.slice(0));
          broken[broken.length - 1] ^= 0xff;
          box = broken.buffer;
        }
        entries.push({ seq: entries.length + 1, by: device.deviceId, box, storageId });
        project.docs.set(doc, entries);
        return null;
      }
      case "sync:pull": {
        const { project } = await this.device(args);
        const doc = isDocName(args.doc) ? args.doc : fail("Unknown document name");
        const after = typeof args.after === "number" ? args.after : 0;
        const entries = (project.docs.get(doc) ?? []).filter((e) => e.seq > after);
        const page = entries.slice(0, pageSize).map((e) =>
          e.box ? { seq: e.seq, by: e.by, box: e.box } : { seq: e.seq, by: e.by, url: `${standInOrigin}/storage/${e.storageId}` },
        );
        const bump = this.duringPull;
        this.duringPull = null;
        bump?.();
        return { updates: page, more: entries.length > pageSize };
      }
      case "sync:head": {
        const { project } = await this.device(args);
        return { seq: project.docs.get(text(args.doc, "doc"))?.length ?? 0 };
      }
      case "presence:set": {
        const { project, device } = await this.device(args);
        const doc = text(args.doc, "doc");
        const key = `${device.deviceId}\u0000${doc}`;
        if (args.box === undefined) project.presence.delete(key);
        else project.presence.set(key, { deviceId: device.deviceId, name: device.name, doc, box: bytes(args.box, "box"), updatedAt: this.now });
        return null;
      }
      case "presence:list": {
        const { project } = await this.device(args);
        return [...project.presence.values()].map((p) => ({ ...p }));
      }
      case "shares:create": {
        const { project } = await this.device(args);
        const expiresAt = typeof args.expiresAt === "number" ? args.expiresAt : this.now + 30 * 86_400_000;
        this.shares.set(text(args.shareId, "share"), { projectId: project.id, box: bytes(args.box, "box"), revokeHash: text(args.revokeHash, "revoke hash"), hasPassword: args.hasPassword === true, expiresAt, revoked: false, views: 0, lastViewedAt: null });
        return { expiresAt };
      }
      case "shares:list": {
        const { project } = await this.device(args);
        return [...this.shares].filter(([, s]) => s.projectId === project.id).map(([shareId, s]) => ({ shareId, views: s.views, lastViewedAt: s.lastViewedAt, active: !s.revoked && s.expiresAt > this.now }));
      }
      case "shares:revoke": {
        const share = this.shares.get(text(args.shareId, "share")) ?? fail("Unknown share");
        if ((await sha256Hex(text(args.revokeToken, "revoke token"))) !== share.revokeHash) fail("Wrong revoke token");
        share.revoked = true;
        return null;
      }
      case "shares:get": {
        const share = this.shares.get(text(args.shareId, "share"));
        if (!share || share.revoked || share.expiresAt <= this.now) return null;
        share.views++;
        share.lastViewedAt = this.now;
        return { box: share.box, hasPassword: share.hasPassword };
      }
      case "invites:create": {
        const { project } = await this.owner(args);
        const role = isRole(args.role) && args.role !== "owner" ? args.role : fail("Bad role");
        const deviceId = text(args.deviceId, "device");
        project.devices.set(deviceId, { deviceId, role, tokenHash: text(args.tokenHash, "token hash"), name: text(args.name, "name"), revoked: false });
        const expiresAt = typeof args.expiresAt === "number" ? args.expiresAt : fail("Bad expiry");
        this.invites.set(text(args.inviteId, "invite"), { projectId: project.id, box: bytes(args.box, "box"), expiresAt });
        return { expiresAt };
      }
      case "invites:get": {
        const invite = this.invites.get(text(args.inviteId, "invite"));
        if (!invite || invite.expiresAt <= this.now) return null;
        this.invites.delete(text(args.inviteId, "invite"));
        return { box: invite.box };
      }
      case "accounts:signUp": {
        const email = text(args.email, "email").trim().toLowerCase();
        if (this.accounts.has(email)) fail("That account exists");
        this.accounts.set(email, { email, name: typeof args.name === "string" ? args.name.trim() : "", keyHash: await this.slowHash(text(args.accountKey, "key")), failures: 0, disabled: false });
        return this.session(email);
      }
      case "accounts:signIn": {
        const email = text(args.email, "email").trim().toLowerCase();
        const account = this.accounts.get(email);
        if (!account) return { ok: false, reason: "unknown" };
        if (account.disabled) return { ok: false, reason: "disabled" };
        if (account.failures >= this.lockAfter) return { ok: false, reason: "locked" };
        if ((await this.slowHash(text(args.accountKey, "key"))) !== account.keyHash) {
          account.failures++;
          return { ok: false, reason: "wrong" };
        }
        account.failures = 0;
        return { ok: true, ...this.session(email) };
      }
      case "accounts:signOut":
        this.sessions.delete(text(args.session, "session"));
        return null;
      case "accounts:me": {
        const session = this.sessions.get(text(args.session, "session"));
        const account = session && session.expiresAt > this.now ? this.accounts.get(session.email) : undefined;
        return account ? { email: account.email, name: account.name } : null;
      }
      case "feedback:send":
        return null;
      default:
        return fail(`Unknown function ${name}`);
    }
  }

  private session(email: string): { token: string; expiresAt: number } {
    const token = `s_${crypto.randomUUID()}`;
    const expiresAt = this.now + 30 * 86_400_000;
    this.sessions.set(token, { email, expiresAt });
    return { token, expiresAt };
  }

  /** Serves the storage addresses the model hands out. */
  fetch = async (input: string, init?: RequestInit): Promise<Response> => {
    const url = new URL(input);
    if (url.origin !== standInOrigin) return new Response("no", { status: 404 });
    const [, kind, id] = url.pathname.split("/");
    if (kind === "upload" && init?.method === "POST") {
      const storageId = this.id("st");
      this.storage.set(storageId, await new Response(init.body).arrayBuffer());
      return Response.json({ storageId });
    }
    const blob = kind === "storage" ? this.storage.get(id) : undefined;
    return blob ? new Response(blob.slice(0)) : new Response("missing", { status: 404 });
  };

  /** The in-process face: queries, mutations and live queries re-run after every change. */
  client(): CloudClient {
    const model = this;
    return {
      query: (name, args) => model.call(name, args),
      mutation: (name, args) => model.call(name, args),
      watch(name, args, onResult, onError): Unsubscribe {
        let stopped = false;
        let last = "";
        const rerun = () => {
          if (stopped) return;
          model.run(name, args).then((value) => {
            const key = JSON.stringify(value, (_, v) => (v instanceof ArrayBuffer ? Buffer.from(v).toString("base64") : v));
            if (!stopped && key !== last) {
              last = key;
              onResult(value);
            }
          }, onError);
        };
        model.watchers.add(rerun);
        rerun();
        return () => {
          stopped = true;
          model.watchers.delete(rerun);
        };
      },
      close() {},
    };
  }
}
