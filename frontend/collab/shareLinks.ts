// The share links of one document: made per recipient, listed with the cloud's counts, revoked,
// tidied, and remembered in the keychain.
import type { ScriptDocument } from "../model/document";
import { ensureCloudDevice, forgetUnreadableCloudDevice, type CloudDevice, type CloudProjectClient } from "../sync/account";
import { platformWords } from "../model/platformWords";
import { readSecret, secretLimit, secretNames, writeSecret } from "../sync/secrets";
import type { CloudClient } from "./cloudClient";
import { createCloudProject, sharesApi } from "./cloudFunctions";
import type { CloudSettings } from "./cloudSettings";
import { dayMs, sealShare, shareTitle, shareUrl, type Printable } from "./links";

export interface SavedShareLink {
  shareId: string;
  url: string;
  recipient: string;
  createdAt: number;
  expiresAt: number;
  hasPassword: boolean;
  allowPdf: boolean;
  revokeToken: string;
}

export interface ListedShareLink extends SavedShareLink {
  views: number;
  lastViewedAt: number | null;
  active: boolean;
}

export interface ShareOptions {
  /** Names separated by commas; empty for one link for anyone. */
  recipients: string;
  password: string;
  days: number;
  allowPdf: boolean;
}

/** The names of a recipients field, trimmed, empty ones dropped. */
export const recipientNames = (text: string): string[] =>
  text
    .split(",")
    .map((name) => name.trim())
    .filter(Boolean);

/** The one-shot client's registration face for `ensureCloudDevice`. */
export const projectRegistrar = (client: CloudClient): CloudProjectClient => ({
  createCloudProject: ({ deviceId, token, sessionToken, ownerName }) =>
    createCloudProject(client, deviceId, token, { name: ownerName, session: sessionToken }),
});

function isSavedLink(value: unknown): value is SavedShareLink {
  const v = value as Partial<SavedShareLink> | null;
  return typeof v === "object" && v !== null && typeof v.shareId === "string" && typeof v.url === "string" && typeof v.revokeToken === "string";
}

/** The saved list in a secret's text: absent, empty or unreadable text is an empty list. */
function savedLinks(text: string | null): SavedShareLink[] {
  try {
    const list: unknown = text ? JSON.parse(text) : [];
    return Array.isArray(list) ? list.filter(isSavedLink) : [];
  } catch {
    return [];
  }
}

/** A new link refused because the saved list is full of live ones. */
export class ShareListFull extends Error {
  constructor(readonly live: number) {
    super(
      `This script already has ${live} live ${live === 1 ? "link" : "links"}, as many as this ${platformWords().computer} can keep. Turn off the ones no longer needed, then try again.`,
    );
    this.name = "ShareListFull";
  }
}

const utf8Length = (text: string): number => new TextEncoder().encode(text).length;

/**
 * `fresh` in front of `saved` as one list that fits one keychain secret: the oldest saved entries
 * that `gone` marks (revoked or expired) are left out as far as needed; null when it cannot fit.
 */
export function fitShareLinks(
  fresh: readonly SavedShareLink[],
  saved: readonly SavedShareLink[],
  gone: (link: SavedShareLink) => boolean,
  limit: number = secretLimit,
): SavedShareLink[] | null {
  const all = [...fresh, ...saved];
  const sizes = all.map((s) => utf8Length(JSON.stringify(s)));
  // The list's JSON: the brackets, each entry, and a comma between two.
  let total = 2 + sizes.reduce((a, b) => a + b, 0) + Math.max(0, all.length - 1);
  const left = new Set<number>();
  for (let i = all.length - 1; i >= fresh.length && total > limit; i--) {
    if (!gone(all[i])) continue;
    left.add(i);
    total -= sizes[i] + 1;
  }
  if (total > limit) return null;
  return left.size ? all.filter((_, i) => !left.has(i)) : all;
}

/** The saved links the cloud does not list as active (revoked, expired or unknown to it). */
async function inactiveLinks(api: ReturnType<typeof sharesApi>, saved: readonly SavedShareLink[]): Promise<Set<string>> {
  const active = new Set((await api.list()).filter((s) => s.active).map((s) => s.shareId));
  return new Set(saved.filter((s) => !active.has(s.shareId)).map((s) => s.shareId));
}

export class ShareLinks {
  constructor(
    readonly settings: CloudSettings,
    readonly documentId: string,
    readonly client: CloudClient,
    /** The production PDFs' printable script. */
    readonly printable: Printable,
    readonly clock: () => number = Date.now,
  ) {}

  device(): Promise<CloudDevice> {
    return ensureCloudDevice(projectRegistrar(this.client), this.settings.convexUrl, this.documentId);
  }

  /** Replaces a registration that cannot be read with a new one; a readable one is kept. */
  async registerAgain(): Promise<CloudDevice> {
    await forgetUnreadableCloudDevice(this.documentId);
    return this.device();
  }

  /** The saved list; a keychain that cannot be read answers nothing. */
  async saved(): Promise<SavedShareLink[]> {
    try {
      return await this.stored();
    } catch {
      return [];
    }
  }

  /** The saved list before a write: a keychain that cannot be read fails, so its list is never written over. */
  private async stored(): Promise<SavedShareLink[]> {
    return savedLinks(await readSecret(secretNames.shareLinks(this.documentId)));
  }

  save(list: readonly SavedShareLink[]): Promise<void> {
    return writeSecret(secretNames.shareLinks(this.documentId), JSON.stringify(list));
  }

  /** Each link is saved before it is published, so that every published link can be turned off. */
  async create(doc: ScriptDocument, options: ShareOptions): Promise<SavedShareLink[]> {
    const device = await this.device();
    const api = sharesApi(this.client, { token: device.token, projectId: device.projectId });
    const printable = this.printable(doc);
    const title = shareTitle(doc);
    const names = recipientNames(options.recipients);
    let before = await this.stored();
    // Asked of the cloud once, only when the list is full.
    let inactive: Set<string> | null = null;
    const made: SavedShareLink[] = [];
    for (const recipient of names.length ? names : [""]) {
      const payload = recipient ? { doc: printable, title, allowPdf: options.allowPdf, recipient } : { doc: printable, title, allowPdf: options.allowPdf };
      const now = this.clock();
      const sealed = await sealShare(payload, options.password || undefined, { now });
      const asked = now + options.days * dayMs;
      let entry: SavedShareLink = {
        shareId: sealed.shareId,
        url: shareUrl(this.settings.readerUrl, sealed.shareId, sealed.linkKey),
        recipient,
        createdAt: now,
        expiresAt: asked,
        hasPassword: sealed.hasPassword,
        allowPdf: options.allowPdf,
        revokeToken: sealed.revokeToken,
      };
      const expired = (s: SavedShareLink) => s.expiresAt <= now;
      let list = fitShareLinks([...made, entry], before, expired);
      if (!list) {
        const known = (inactive ??= await inactiveLinks(api, before));
        const gone = (s: SavedShareLink) => expired(s) || known.has(s.shareId);
        list = fitShareLinks([...made, entry], before, gone);
        if (!list) throw new ShareListFull([...made, ...before].filter((s) => !gone(s)).length);
      }
      before = list.slice(made.length + 1);
      await this.save(list);
      // A failed publish keeps its entry: the cloud may have stored the link before its answer was
      // lost. One the cloud does not know lists as inactive and goes with the old links.
      const expiresAt = await api.publish({
        shareId: sealed.shareId,
        box: sealed.box,
        hasPassword: sealed.hasPassword,
        revokeHash: sealed.revokeHash,
        expiresAt: asked,
      });
      if (expiresAt !== null && expiresAt !== asked) {
        entry = { ...entry, expiresAt };
        // Saved already with the expiry asked for; the cloud's own is kept when it can be.
        await this.save([...made, entry, ...before]).catch(() => {});
      }
      made.push(entry);
    }
    return made;
  }

  async list(): Promise<ListedShareLink[]> {
    const saved = await this.saved();
    if (!saved.length) return [];
    const device = await this.device();
    const listed = await sharesApi(this.client, { token: device.token, projectId: device.projectId }).list();
    const byId = new Map(listed.map((s) => [s.shareId, s]));
    return saved.map((entry) => {
      const cloud = byId.get(entry.shareId);
      return { ...entry, views: cloud?.views ?? 0, lastViewedAt: cloud?.lastViewedAt ?? null, active: cloud?.active ?? false };
    });
  }

  async revoke(shareId: string): Promise<void> {
    const entry = (await this.saved()).find((s) => s.shareId === shareId);
    if (!entry) return;
    await sharesApi(this.client, { token: "", projectId: "" }).revoke(shareId, entry.revokeToken);
  }

  /** Keeps the links the listing found active, and every link made since it (the listing never saw them). */
  async tidy(listed: readonly ListedShareLink[]): Promise<void> {
    const seen = new Set(listed.map((s) => s.shareId));
    const active = new Set(listed.filter((s) => s.active).map((s) => s.shareId));
    await this.save((await this.stored()).filter((s) => active.has(s.shareId) || !seen.has(s.shareId)));
  }
}
