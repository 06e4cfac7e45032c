// Share and invite links: payloads sealed under keys that travel only in the link's fragment.
import type { ScriptDocument } from "../model/document";
import { fromBase64Url, randomBytes, sealBox, sha256Hex, subtleCrypto, toBase64Url, type SealedBox } from "../sync/boxes";
import type { PairingCode } from "../sync/devices";
import { inviteBoxContext, joinLabel, shareBoxContext } from "../sync/labels";

export const shareKdfIterations = 600_000;
export const maxSharePayload = 901_120;
export const dayMs = 86_400_000;
export const shareTooLarge = "This script is too large to share as a link.";

const shareSaltLabel = "framewick.link.share.salt";
const shareKeyInfo = "framewick.link.share.key.v1";
const inviteSaltLabel = "framewick.link.invite.salt";
const inviteKeyInfo = "framewick.link.invite.key.v1";

/** The script as a reader sees it; made by the production PDFs' `printableDocument`. */
export type PrintableDocument = Pick<ScriptDocument, "id" | "format" | "titlePage" | "blocks" | "spot" | "pageLock" | "revisions">;
export type Printable = (doc: ScriptDocument) => PrintableDocument;

export interface SharePayload {
  doc: PrintableDocument;
  title: string;
  allowPdf: boolean;
  recipient?: string;
  v: 1;
  sharedAt: number;
}

export interface InvitePayload {
  pairing: PairingCode;
  convexUrl: string;
  cloudProjectId: string;
  invitedBy: string;
  v: 1;
}

export interface SealedShare {
  shareId: string;
  linkKey: string;
  revokeToken: string;
  revokeHash: string;
  box: SealedBox;
  hasPassword: boolean;
}

const utf8 = new TextEncoder();
const bufferOf = (bytes: Uint8Array) => bytes as BufferSource;

async function hkdf(material: Uint8Array, salt: string, info: string): Promise<Uint8Array> {
  const subtle = subtleCrypto();
  const base = await subtle.importKey("raw", bufferOf(material), "HKDF", false, ["deriveBits"]);
  const bits = await subtle.deriveBits({ name: "HKDF", hash: "SHA-256", salt: bufferOf(utf8.encode(salt)), info: bufferOf(utf8.encode(info)) }, base, 256);
  return new Uint8Array(bits);
}

export async function deriveShareKey(shareId: string, linkKey: string, password?: string, iterations = shareKdfIterations): Promise<Uint8Array> {
  const salt = joinLabel(shareSaltLabel, shareId);
  let material = fromBase64Url(linkKey);
  if (password) {
    const subtle = subtleCrypto();
    const base = await subtle.importKey("raw", bufferOf(utf8.encode(password.normalize("NFC"))), "PBKDF2", false, ["deriveBits"]);
    const stretched = new Uint8Array(
      await subtle.deriveBits({ name: "PBKDF2", hash: "SHA-256", salt: bufferOf(utf8.encode(salt)), iterations }, base, 256),
    );
    const joined = new Uint8Array(material.length + stretched.length);
    joined.set(material, 0);
    joined.set(stretched, material.length);
    material = joined;
  }
  return hkdf(material, salt, shareKeyInfo);
}

export const deriveInviteKey = (inviteId: string, linkKey: string): Promise<Uint8Array> =>
  hkdf(fromBase64Url(linkKey), joinLabel(inviteSaltLabel, inviteId), inviteKeyInfo);

/** The title a share carries: the title page's, trimmed, or "Untitled". */
export const shareTitle = (doc: ScriptDocument): string => doc.titlePage.title?.trim() || "Untitled";

export async function sealShare(
  payload: Omit<SharePayload, "v" | "sharedAt">,
  password?: string,
  options: { now?: number; iterations?: number } = {},
): Promise<SealedShare> {
  const shareId = toBase64Url(randomBytes(16));
  const linkKey = toBase64Url(randomBytes(16));
  const revokeToken = toBase64Url(randomBytes(32));
  const plain = utf8.encode(JSON.stringify({ ...payload, v: 1, sharedAt: options.now ?? Date.now() }));
  if (plain.length > maxSharePayload) throw new Error(shareTooLarge);
  const key = await deriveShareKey(shareId, linkKey, password, options.iterations);
  const box = await sealBox(key, plain, shareBoxContext(shareId));
  return { shareId, linkKey, revokeToken, revokeHash: await sha256Hex(revokeToken), box, hasPassword: !!password };
}

export async function sealInvite(payload: Omit<InvitePayload, "v">): Promise<{ inviteId: string; linkKey: string; box: SealedBox }> {
  const inviteId = toBase64Url(randomBytes(16));
  const linkKey = toBase64Url(randomBytes(16));
  const plain = utf8.encode(JSON.stringify({ ...payload, invitedBy: payload.invitedBy.slice(0, 80), v: 1 }));
  const box = await sealBox(await deriveInviteKey(inviteId, linkKey), plain, inviteBoxContext(inviteId));
  return { inviteId, linkKey, box };
}

const trimSlashes = (address: string) => address.replace(/\/+$/, "");

export const shareUrl = (readerUrl: string, shareId: string, linkKey: string): string => `${trimSlashes(readerUrl)}/s/${shareId}#${linkKey}`;
export const inviteUrl = (webUrl: string, inviteId: string, linkKey: string): string => `${trimSlashes(webUrl)}/i/${inviteId}#${linkKey}`;
