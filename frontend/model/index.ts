// The script document model's public names.
export * from "./document";
export * from "./formats";
export { documentLimits, DocumentError } from "./limits";
