// The share links of one document: made per recipient, listed with the cloud's counts, revoked,
// tidied, and remembered in the keychain.
import type { ScriptDocument } from "../model/document";
import { ensureCloudDevice, type CloudDevice, type CloudProjectClient } from "../sync/account";
import { readSecret, secretNames, writeSecret } from "../sync/secrets";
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

  async saved(): Promise<SavedShareLink[]> {
    try {
      const text = await readSecret(secretNames.shareLinks(this.documentId));
      const list: unknown = text ? JSON.parse(text) : [];
      return Array.isArray(list) ? list.filter(isSavedLink) : [];
    } catch {
      return [];
    }
  }

  save(list: readonly SavedShareLink[]): Promise<void> {
    return writeSecret(secretNames.shareLinks(this.documentId), JSON.stringify(list));
  }

  async create(doc: ScriptDocument, options: ShareOptions): Promise<SavedShareLink[]> {
    const device = await this.device();
    const api = sharesApi(this.client, { token: device.token, projectId: device.projectId });
    const printable = this.printable(doc);
    const title = shareTitle(doc);
    const names = recipientNames(options.recipients);
    const made: SavedShareLink[] = [];
    for (const recipient of names.length ? names : [""]) {
      const payload = recipient ? { doc: printable, title, allowPdf: options.allowPdf, recipient } : { doc: printable, title, allowPdf: options.allowPdf };
      const now = this.clock();
      const sealed = await sealShare(payload, options.password || undefined, { now });
      const asked = now + options.days * dayMs;
      const expiresAt = await api.publish({
        shareId: sealed.shareId,
        box: sealed.box,
        hasPassword: sealed.hasPassword,
        revokeHash: sealed.revokeHash,
        expiresAt: asked,
      });
      made.push({
        shareId: sealed.shareId,
        url: shareUrl(this.settings.readerUrl, sealed.shareId, sealed.linkKey),
        recipient,
        createdAt: now,
        expiresAt: expiresAt ?? asked,
        hasPassword: sealed.hasPassword,
        allowPdf: options.allowPdf,
        revokeToken: sealed.revokeToken,
      });
    }
    await this.save([...made, ...(await this.saved())]);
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

  async tidy(listed: readonly ListedShareLink[]): Promise<void> {
    const active = new Set(listed.filter((s) => s.active).map((s) => s.shareId));
    await this.save((await this.saved()).filter((s) => active.has(s.shareId)));
  }
}
