// Account sessions stored per cloud address, and this Mac's one registration with the cloud per project.
import { randomBytes, toBase64Url } from "./boxes";
import { platformWords } from "../model/platformWords";
import { keyPattern } from "./devices";
import { deleteSecret, readSecret, secretNames, writeSecret } from "./secrets";

export interface AccountSession {
  token: string;
  expiresAt: number;
  email?: string;
  name?: string;
}

export interface CloudDevice {
  convexUrl: string;
  projectId: string;
  deviceId: string;
  token: string;
}

/** The part of the cloud client that registers a project. */
export interface CloudProjectClient {
  createCloudProject(args: { deviceId: string; token: string; sessionToken: string; ownerName?: string }): Promise<string>;
}

export class SignInRequired extends Error {
  constructor() {
    super("Sign in to your Framewick Studio account first.");
    this.name = "SignInRequired";
  }
}

export const unreadableCloudDevice = `This project's cloud registration on this ${platformWords().computer} can't be read.`;

/** The stored registration is damaged; `forgetUnreadableCloudDevice` lets the project register again. */
export class CloudDeviceUnreadable extends Error {
  constructor() {
    super(unreadableCloudDevice);
    this.name = "CloudDeviceUnreadable";
  }
}

export const accountSecretName = (cloudAddress: string): string => secretNames.account(cloudAddress);

export async function loadAccountSession(cloudAddress: string): Promise<AccountSession | null> {
  const text = await readSecret(accountSecretName(cloudAddress));
  if (!text) return null;
  try {
    const value = JSON.parse(text) as Partial<AccountSession> | null;
    return value && typeof value.token === "string" && Number.isFinite(value.expiresAt) ? (value as AccountSession) : null;
  } catch {
    return null;
  }
}

export async function activeAccountSession(cloudAddress: string, now: number = Date.now()): Promise<AccountSession | null> {
  const session = await loadAccountSession(cloudAddress);
  return session && session.expiresAt > now ? session : null;
}

export const saveAccountSession = (cloudAddress: string, session: AccountSession): Promise<void> =>
  writeSecret(accountSecretName(cloudAddress), JSON.stringify(session));

/** Signing out overwrites the entry with the empty text; it is not deleted. */
export const clearAccountSession = (cloudAddress: string): Promise<void> => writeSecret(accountSecretName(cloudAddress), "");

function readCloudDevice(text: string): CloudDevice {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new CloudDeviceUnreadable();
  }
  const d = value as Partial<CloudDevice> | null;
  const valid =
    typeof d === "object" &&
    d !== null &&
    typeof d.convexUrl === "string" &&
    typeof d.projectId === "string" &&
    d.projectId.length > 0 &&
    typeof d.deviceId === "string" &&
    /^mac-[A-Za-z0-9_-]{12}$/.test(d.deviceId) &&
    typeof d.token === "string" &&
    keyPattern.test(d.token);
  if (!valid) throw new CloudDeviceUnreadable();
  return d as CloudDevice;
}

// One registration in flight per project: overlapping calls for one address share it, a call for
// another address waits for it to settle.
const inFlight = new Map<string, { cloudAddress: string; run: Promise<CloudDevice> }>();

export function ensureCloudDevice(
  client: CloudProjectClient,
  cloudAddress: string,
  projectId: string,
  ownerName?: string,
): Promise<CloudDevice> {
  const pending = inFlight.get(projectId);
  if (pending?.cloudAddress === cloudAddress) return pending.run;
  const before = pending ? pending.run.catch(() => undefined) : Promise.resolve();
  const run = before
    .then(() => registerCloudDevice(client, cloudAddress, projectId, ownerName))
    .finally(() => {
      if (inFlight.get(projectId)?.run === run) inFlight.delete(projectId);
    });
  inFlight.set(projectId, { cloudAddress, run });
  return run;
}

/**
 * Removes the project's registration only when it cannot be read, so that the next
 * `ensureCloudDevice` registers anew; a readable one is kept. Answers whether it was removed.
 */
export async function forgetUnreadableCloudDevice(projectId: string): Promise<boolean> {
  const name = secretNames.cloudDevice(projectId);
  const stored = await readSecret(name);
  if (!stored) return false;
  try {
    readCloudDevice(stored);
    return false;
  } catch {
    await deleteSecret(name);
    return true;
  }
}

async function registerCloudDevice(
  client: CloudProjectClient,
  cloudAddress: string,
  projectId: string,
  ownerName: string | undefined,
): Promise<CloudDevice> {
  const name = secretNames.cloudDevice(projectId);
  const stored = await readSecret(name);
  if (stored) {
    const device = readCloudDevice(stored);
    if (device.convexUrl === cloudAddress) return device;
  }
  const session = await activeAccountSession(cloudAddress);
  if (!session) throw new SignInRequired();
  const deviceId = `mac-${toBase64Url(randomBytes(9))}`;
  const token = toBase64Url(randomBytes(32));
  const args: Parameters<CloudProjectClient["createCloudProject"]>[0] = { deviceId, token, sessionToken: session.token };
  if (ownerName) args.ownerName = ownerName;
  const cloudProject = await client.createCloudProject(args);
  const device: CloudDevice = { convexUrl: cloudAddress, projectId: cloudProject, deviceId, token };
  await writeSecret(name, JSON.stringify(device));
  return device;
}
