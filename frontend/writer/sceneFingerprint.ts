// The fingerprint of a scene's text that a breakdown's review mark holds.
// Local copy of the breakdown's own; switch the one import in newDraft.ts to
// production/suggestions once that module holds `sceneFingerprint`.
import type { Block, ScriptDocument } from "../model";

const isSceneStart = (b: Block): boolean => b.type === "scene_heading" || b.type === "av_row";

/** FNV-1a over the scene's blocks (type, text and an AV row's audio), in base 36. */
export function sceneFingerprint(doc: ScriptDocument, sceneId: string): string {
  const at = doc.blocks.findIndex((b) => b.id === sceneId);
  let hash = 2166136261;
  if (at < 0) return hash.toString(36);
  for (let i = at; i < doc.blocks.length && (i === at || !isSceneStart(doc.blocks[i])); i++) {
    const b = doc.blocks[i];
    const line = b.type === "av_row" ? `${b.type}|${b.text}|${b.audio ?? ""}\n` : `${b.type}|${b.text}\n`;
    for (let k = 0; k < line.length; k++) {
      hash ^= line.charCodeAt(k);
      hash = Math.imul(hash, 16777619) >>> 0;
    }
  }
  return hash.toString(36);
}
