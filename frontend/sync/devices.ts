// The hub's registry of paired companion devices, the pairing code it hands them, the LAN challenges
// it issues and checks, and the key-change envelopes it seals after a revocation.
import {
  deriveRekeyKey,
  deriveRoleKeys,
  deviceMac,
  equalBytes,
  maxKeyEpoch,
  randomBytes,
  readableKinds,
  sealBox,
  toBase64Url,
  type RoleKeySet,
} from "./boxes";
import { rekeyBoxContext } from "./labels";
import { idPattern, isRole, type Role } from "./roles";

export interface PairedDevice {
  deviceId: string;
  name: string;
  role: Exclude<Role, "owner">;
  secret: string;
  pairedAt: string;
  revoked?: boolean;
}

export interface PairingCode {
  v: 2;
  projectId: string;
  projectName: string;
  deviceId: string;
  role: Exclude<Role, "owner">;
  deviceSecret: string;
  keys: RoleKeySet;
  epoch?: number;
  host?: string;
  relay?: string;
  cloudProject?: string;
  [field: string]: unknown;
}

export interface RekeyEnvelope {
  deviceId: string;
  epoch: number;
  box: Uint8Array;
}

export interface PairRequest {
  role: unknown;
  name: string;
  projectId: string;
  projectName: string;
  projectSecret: Uint8Array;
  epoch?: number;
  host?: string;
  relay?: string;
  cloudProject?: string;
  /** The ISO 8601 moment of pairing; now when not given. */
  at?: string;
}

interface Challenge {
  nonce: Uint8Array;
  expires: number;
}

export const challengeLifetimeMs = 30_000;
export const keyPattern = /^[A-Za-z0-9_-]{43}$/;
const hostPattern = /^[A-Za-z0-9.-]{1,253}:[0-9]{2,5}$/;
const relayPattern = /^https:\/\/[A-Za-z0-9.-]+(\/[A-Za-z0-9._~/-]*)?$/;
const maxCodeLength = 4_096;
const notACode = "Not a Framewick Studio pairing code";

const isPairableRole = (role: unknown): role is Exclude<Role, "owner"> => isRole(role) && role !== "owner";

/** The first `max` UTF-16 units, never half of a character. */
function cut(text: string, max: number): string {
  if (text.length <= max) return text;
  const code = text.charCodeAt(max - 1);
  return text.slice(0, code >= 0xd800 && code <= 0xdbff ? max - 1 : max);
}

export class DeviceRegistry {
  readonly devices = new Map<string, PairedDevice>();
  readonly challenges = new Map<number, Challenge>();

  constructor(
    list: readonly PairedDevice[] = [],
    private readonly clock: () => number = Date.now,
  ) {
    for (const device of list) {
      if (device && typeof device.deviceId === "string" && typeof device.secret === "string") this.devices.set(device.deviceId, device);
    }
  }

  list(): PairedDevice[] {
    return [...this.devices.values()];
  }

  async pair(request: PairRequest): Promise<PairingCode> {
    const { role } = request;
    if (!isPairableRole(role)) throw new Error("Pair companion devices with a non-owner role");
    const epoch = request.epoch ?? 0;
    const keys = await deriveRoleKeys(request.projectSecret, request.projectId, role, epoch);
    const device: PairedDevice = {
      deviceId: `dev_${toBase64Url(randomBytes(12))}`,
      name: cut(request.name, 80),
      role,
      secret: toBase64Url(randomBytes(32)),
      pairedAt: request.at ?? new Date(this.clock()).toISOString(),
    };
    this.devices.set(device.deviceId, device);
    const code: PairingCode = {
      v: 2,
      projectId: request.projectId,
      projectName: request.projectName,
      deviceId: device.deviceId,
      role,
      deviceSecret: device.secret,
      keys,
    };
    if (epoch > 0) code.epoch = epoch;
    if (request.host !== undefined) code.host = request.host;
    if (request.relay !== undefined) {
      code.relay = request.relay;
      if (request.cloudProject !== undefined) code.cloudProject = request.cloudProject;
    }
    return code;
  }

  secretFor(deviceId: string): string | null {
    const device = this.devices.get(deviceId);
    return device && !device.revoked ? device.secret : null;
  }

  revoke(deviceId: string): void {
    const device = this.devices.get(deviceId);
    if (device) this.devices.set(deviceId, { ...device, revoked: true });
  }

  setRole(deviceId: string, role: unknown): void {
    const device = this.devices.get(deviceId);
    if (device && isPairableRole(role) && device.role !== role) this.devices.set(deviceId, { ...device, role });
  }

  async rekey(projectId: string, secret: Uint8Array, epoch: number): Promise<RekeyEnvelope[]> {
    if (!Number.isInteger(epoch) || epoch < 1 || epoch > maxKeyEpoch) throw new Error("Bad key epoch");
    const out: RekeyEnvelope[] = [];
    for (const device of this.devices.values()) {
      if (device.revoked) continue;
      const keys = await deriveRoleKeys(secret, projectId, device.role, epoch);
      const plain = new TextEncoder().encode(JSON.stringify({ epoch, keys }));
      const box = await sealBox(await deriveRekeyKey(device.secret), plain, rekeyBoxContext(projectId, device.deviceId), epoch);
      out.push({ deviceId: device.deviceId, epoch, box });
    }
    return out;
  }

  /** A fresh nonce for the connection; expired challenges of other connections are dropped. */
  challenge(connectionId: number, now: number = this.clock()): Uint8Array {
    for (const [id, pending] of this.challenges) if (pending.expires < now) this.challenges.delete(id);
    const nonce = randomBytes(32);
    this.challenges.set(connectionId, { nonce, expires: now + challengeLifetimeMs });
    return nonce;
  }

  /** The device's role when the MAC answers the connection's challenge; one try per challenge. */
  async verify(connectionId: number, deviceId: string, mac: Uint8Array, now: number = this.clock()): Promise<Role | null> {
    const pending = this.challenges.get(connectionId);
    this.challenges.delete(connectionId);
    const device = this.devices.get(deviceId);
    if (!pending || pending.expires < now || !device || device.revoked) return null;
    const expected = await deviceMac(device.secret, pending.nonce);
    return equalBytes(expected, mac) ? device.role : null;
  }
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const isId = (v: unknown): v is string => typeof v === "string" && idPattern.test(v);

function isPairingCode(c: Record<string, unknown>): boolean {
  if (c.v !== 2 || !isId(c.projectId) || !isId(c.deviceId) || !isPairableRole(c.role)) return false;
  if (typeof c.projectName !== "string" || c.projectName.length > 200) return false;
  if (typeof c.deviceSecret !== "string" || !keyPattern.test(c.deviceSecret)) return false;
  if (!isObject(c.keys)) return false;
  const kinds = readableKinds(c.role) as Set<string>;
  for (const [kind, key] of Object.entries(c.keys)) {
    if (!kinds.has(kind) || typeof key !== "string" || !keyPattern.test(key)) return false;
  }
  if ("epoch" in c && !(Number.isInteger(c.epoch) && (c.epoch as number) >= 0 && (c.epoch as number) <= maxKeyEpoch)) return false;
  if ("host" in c && !(typeof c.host === "string" && hostPattern.test(c.host))) return false;
  if ("relay" in c && !(typeof c.relay === "string" && relayPattern.test(c.relay))) return false;
  if ("cloudProject" in c && !("relay" in c && isId(c.cloudProject))) return false;
  return true;
}

export function parsePairingCode(text: string): PairingCode {
  if (typeof text !== "string" || text.length > maxCodeLength) throw new Error(notACode);
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new Error(notACode);
  }
  if (!isObject(value) || !isPairingCode(value)) throw new Error(notACode);
  return value as PairingCode;
}
