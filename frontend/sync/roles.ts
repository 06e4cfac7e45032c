// Roles, what each may read and write, the rule for shared document names and the sync limits.

export const roles = ["owner", "writer", "producer", "assistant_director", "crew", "read_only"] as const;
export type Role = (typeof roles)[number];

export const docKinds = ["script", "production", "notes", "budget"] as const;
export type DocKind = (typeof docKinds)[number];

export interface RolePermission {
  read: readonly DocKind[];
  write: readonly DocKind[];
}

export const rolePermissions: Readonly<Record<Role, RolePermission>> = Object.freeze({
  owner: { read: ["script", "production", "notes", "budget"], write: ["script", "production", "notes", "budget"] },
  writer: { read: ["script", "notes"], write: ["script", "notes"] },
  producer: { read: ["script", "production", "notes", "budget"], write: ["production", "notes", "budget"] },
  assistant_director: { read: ["script", "production", "notes"], write: ["production", "notes"] },
  crew: { read: ["production"], write: [] },
  read_only: { read: ["script", "production"], write: [] },
});

/** A kind, optionally a colon and a suffix of 1 to 64 of A-Z a-z 0-9 _ -. */
export const docNamePattern = /^(script|production|notes|budget)(:[A-Za-z0-9_-]{1,64})?$/;

export const syncLimits = Object.freeze({
  maxUpdateBytes: 8_388_608,
  maxDocsPerHello: 64,
  maxStringLength: 256,
  maxMediaBytes: 536_870_912,
  maxStateVectorBytes: 1_048_576,
});

const roleSet: ReadonlySet<string> = new Set(roles);

export function isRole(value: unknown): value is Role {
  return typeof value === "string" && roleSet.has(value);
}

export function isDocName(value: unknown): value is string {
  return typeof value === "string" && docNamePattern.test(value);
}

export function docKind(name: string): DocKind {
  if (!isDocName(name)) throw new Error("Unknown document name");
  const colon = name.indexOf(":");
  return (colon < 0 ? name : name.slice(0, colon)) as DocKind;
}

export function mayRead(role: unknown, name: unknown): boolean {
  return isRole(role) && isDocName(name) && rolePermissions[role].read.includes(docKind(name));
}

export function mayWrite(role: unknown, name: unknown): boolean {
  return isRole(role) && isDocName(name) && rolePermissions[role].write.includes(docKind(name));
}

/** The project's ids (document id, device ids) as pairing codes and keychain names accept them. */
export const idPattern = /^[A-Za-z0-9_-]{1,64}$/;

export function isProjectId(value: unknown): value is string {
  return typeof value === "string" && idPattern.test(value);
}
