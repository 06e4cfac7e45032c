// The script document model's public names.
export * from "./document";
export * from "./formats";
export * from "./styles";
export * from "./find";
export * from "./pagination";
export { documentLimits, DocumentError } from "./limits";
