// The script document model's public names.
export * from "./document";
export * from "./formats";
export * from "./styles";
export * from "./find";
export * from "./pagination";
export {
  nextRevisionColor,
  currentRevision,
  startRevision,
  markRevisedBlocks,
  clearRevisionMarks,
  lockPages,
  unlockPages,
  numberScenes,
  nextSceneSuffix,
  omitScene,
} from "./revisions";
export { documentLimits, DocumentError, limitMessages } from "./limits";
export { validateDocument, validateBlock } from "./validation";
export { cutText, fitTitlePage, titlePageNotices } from "./titlePageLimits";
export { scriptTemplates, titleCase, type ScriptTemplate } from "./templates";
