// The typed sync messages and the check every received message passes before anything acts on it.
import { isDocName, isRole, syncLimits, type Role } from "./roles";

export interface PresenceState {
  user: string;
  color: string;
  doc?: string;
  blockId?: string;
  offset?: number;
  end?: number;
  status?: string;
}

export type WireMessage =
  | { t: "hello"; deviceId: string; deviceName: string; projectId: string; role: Role; docs: string[] }
  | { t: "sync1"; doc: string; stateVector: Uint8Array }
  | { t: "sync2"; doc: string; update: Uint8Array }
  | { t: "update"; doc: string; update: Uint8Array }
  | { t: "presence"; deviceId: string; state: PresenceState | null }
  | { t: "denied"; doc: string; reason: string }
  | { t: "challenge"; nonce: Uint8Array }
  | { t: "auth"; deviceId: string; mac: Uint8Array };

export const deniedRead = "Your role cannot open this document.";
export const deniedWrite = "Your role cannot change this document.";

/** A byte array of at most `limit` bytes. */
export function isBytesWithin(value: unknown, limit: number): value is Uint8Array {
  return value instanceof Uint8Array && value.length <= limit;
}

/** Text of 1 to `limit` UTF-16 code units. */
export function isShortText(value: unknown, limit: number = syncLimits.maxStringLength): value is string {
  return typeof value === "string" && value.length >= 1 && value.length <= limit;
}

const isPosition = (v: unknown): v is number => Number.isInteger(v) && (v as number) >= 0 && (v as number) <= 1_000_000;

function cleanPresence(value: unknown): PresenceState | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const s = value as Record<string, unknown>;
  if (!isShortText(s.user) || !isShortText(s.color, 32)) return undefined;
  const out: PresenceState = { user: s.user, color: s.color };
  if (isDocName(s.doc)) out.doc = s.doc;
  if (isShortText(s.blockId)) out.blockId = s.blockId;
  if (isPosition(s.offset)) out.offset = s.offset;
  if (isPosition(s.end)) out.end = s.end;
  if (isShortText(s.status, 120)) out.status = s.status;
  return out;
}

/** A clean copy of a valid message, or null; never throws. */
export function validateMessage(value: unknown): WireMessage | null {
  if (typeof value !== "object" || value === null) return null;
  const m = value as Record<string, unknown>;
  switch (m.t) {
    case "hello": {
      const { deviceId, deviceName, projectId, role, docs } = m;
      if (!isShortText(deviceId) || !isShortText(deviceName) || !isShortText(projectId) || !isRole(role)) return null;
      if (!Array.isArray(docs) || docs.length > syncLimits.maxDocsPerHello || !docs.every(isDocName)) return null;
      return { t: "hello", deviceId, deviceName, projectId, role, docs: [...docs] };
    }
    case "sync1":
      if (!isDocName(m.doc) || !isBytesWithin(m.stateVector, syncLimits.maxStateVectorBytes)) return null;
      return { t: "sync1", doc: m.doc, stateVector: m.stateVector };
    case "sync2":
    case "update":
      if (!isDocName(m.doc) || !isBytesWithin(m.update, syncLimits.maxUpdateBytes)) return null;
      return { t: m.t, doc: m.doc, update: m.update };
    case "presence": {
      if (!isShortText(m.deviceId)) return null;
      if (m.state === null) return { t: "presence", deviceId: m.deviceId, state: null };
      const state = cleanPresence(m.state);
      return state ? { t: "presence", deviceId: m.deviceId, state } : null;
    }
    case "denied":
      if (!isDocName(m.doc) || !isShortText(m.reason, 500)) return null;
      return { t: "denied", doc: m.doc, reason: m.reason };
    case "challenge":
      if (!(m.nonce instanceof Uint8Array) || m.nonce.length < 16 || m.nonce.length > 64) return null;
      return { t: "challenge", nonce: m.nonce };
    case "auth":
      if (!isShortText(m.deviceId) || !isBytesWithin(m.mac, 64)) return null;
      return { t: "auth", deviceId: m.deviceId, mac: m.mac };
    default:
      return null;
  }
}
