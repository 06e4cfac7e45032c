// Named secrets of the sync layer: inside the app the host's keychain, installed at start-up;
// elsewhere an in-memory map that lives as long as the page.

export interface SecretStore {
  get(name: string): Promise<string | null>;
  set(name: string, value: string): Promise<unknown>;
  delete(name: string): Promise<unknown>;
}

export const memorySecrets = new Map<string, string>();

/** The most bytes (UTF-8) one secret may hold in the keychain. */
export const secretLimit = 65_536;

const memoryStore: SecretStore = {
  get: async (name) => memorySecrets.get(name) ?? null,
  set: async (name, value) => void memorySecrets.set(name, value),
  delete: async (name) => void memorySecrets.delete(name),
};

let store: SecretStore = memoryStore;

/** Puts the keychain behind the facade (or, given nothing, the in-memory map again). */
export function installSecretStore(next: SecretStore | null): void {
  store = next ?? memoryStore;
}

export const readSecret = (name: string): Promise<string | null> => store.get(name);

export async function writeSecret(name: string, value: string): Promise<void> {
  await store.set(name, value);
}

export async function deleteSecret(name: string): Promise<void> {
  await store.delete(name);
}

export const secretNames = Object.freeze({
  projectSecret: (projectId: string) => `project-secret:${projectId}`,
  projectEpoch: (projectId: string) => `project-epoch:${projectId}`,
  projectOldSecrets: (projectId: string) => `project-old-secrets:${projectId}`,
  rekeyPending: (projectId: string) => `rekey-pending:${projectId}`,
  devices: (projectId: string) => `devices:${projectId}`,
  cloudDevice: (projectId: string) => `cloud-device:${projectId}`,
  shareLinks: (documentId: string) => `share-links:${documentId}`,
  account: (cloudAddress: string) => `account:${cloudAddress}`,
  cowritePairing: "cowrite-pairing",
});
