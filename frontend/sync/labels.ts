// Every fixed label the sync layer mixes into key derivation, HMAC and the additional data of sealed
// boxes. Each side that derives or opens the same thing must use these very texts: they are frozen
// by the known-answer vectors in boxes.test.ts. Parts are joined by NUL, which no id or name holds.
//
// The labels HMACed under a device's secret are longer than 64 bytes, so none of them can ever be a
// valid challenge nonce (16 to 64 bytes): answering a challenge never yields a token or a key.

export const labelSeparator = "\u0000";

export const fixedLabels = Object.freeze({
  projectSalt: "framewick.sync.project-salt.v1",
  documentKeyInfo: "framewick.sync.document-key.v1",
  epoch: "framewick.sync.epoch",
  updateBox: "framewick.sync.box.update.v1",
  mediaBox: "framewick.sync.box.media.v1",
  rekeyBox: "framewick.sync.box.rekey.v1",
  presenceBox: "framewick.sync.box.presence.v1",
  lanFrame: "framewick.sync.box.lan-frame.v1",
  shareBox: "framewick.sync.box.share.v1",
  inviteBox: "framewick.sync.box.invite.v1",
  accountBox: "framewick.sync.box.account.v1",
  rekeyKey: "framewick.sync.device-secret.rekey-key.v1: the key that seals this device's key-change envelopes",
  relayToken: "framewick.sync.device-secret.relay-token.v1: this device's credential for the cloud relay",
  lanKey: "framewick.sync.device-secret.lan-key.v1: the key of this device's local-network frame cipher",
});

/** The labels used as HMAC data under a device's secret; each must be longer than any nonce. */
export const deviceSecretLabels = [fixedLabels.rekeyKey, fixedLabels.relayToken, fixedLabels.lanKey] as const;

/** A label of a fixed text and its parts, joined by NUL. */
export function joinLabel(fixed: string, ...parts: readonly (string | number)[]): string {
  return [fixed, ...parts.map(String)].join(labelSeparator);
}

/** The context label of a sealed box. */
export type ContextLabel = string;

export const updateBoxContext = (projectId: string, doc: string): ContextLabel =>
  joinLabel(fixedLabels.updateBox, projectId, doc);
export const mediaBoxContext = (projectId: string, assetId: string): ContextLabel =>
  joinLabel(fixedLabels.mediaBox, projectId, assetId);
export const rekeyBoxContext = (projectId: string, deviceId: string): ContextLabel =>
  joinLabel(fixedLabels.rekeyBox, projectId, deviceId);
export const presenceBoxContext = (projectId: string): ContextLabel => joinLabel(fixedLabels.presenceBox, projectId);
export const lanFrameContext = (projectId: string, deviceId: string, direction: "to-hub" | "to-device"): ContextLabel =>
  joinLabel(fixedLabels.lanFrame, projectId, deviceId, direction);
export const shareBoxContext = (shareId: string): ContextLabel => joinLabel(fixedLabels.shareBox, shareId);
export const inviteBoxContext = (inviteId: string): ContextLabel => joinLabel(fixedLabels.inviteBox, inviteId);
export const accountBoxContext = (cloudAddress: string): ContextLabel => joinLabel(fixedLabels.accountBox, cloudAddress);
