// The sync core: roles and messages, the replica and its update stores, the shared documents, sealed
// boxes and keys, the device registry, and the secrets facade with account sessions.
export * from "./roles";
export * from "./messages";
export * from "./updateLog";
export * from "./replica";
export * from "./syncStore";
export * from "./scriptDoc";
export * from "./productionDoc";
export * from "./budgetDoc";
export * from "./labels";
export * from "./boxes";
export * from "./devices";
export * from "./secrets";
export * from "./account";
export * from "./projectId";
