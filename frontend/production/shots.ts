// Shot numbers: the scene's number followed by letters.
import type { Shot } from "./production";
import type { SceneSummary } from "./sceneSummary";

/** Shot letters: A to Z without I and O. */
export const shotLetters = "ABCDEFGHJKLMNPQRSTUVWXYZ";

/** The letters of the n-th shot of a scene, from 0: A ... Z, then AA ... AZ, BA ... */
export function shotLetter(n: number): string {
  const base = shotLetters.length;
  let rest = n;
  let out = "";
  do {
    out = shotLetters[rest % base] + out;
    rest = Math.floor(rest / base) - 1;
  } while (rest >= 0);
  return out;
}

/** The number a scene shows: its own, else its position in the list plus 1. */
export function sceneNumber(scenes: readonly SceneSummary[], index: number): string {
  return scenes[index].number ?? String(index + 1);
}

/** The shots of one scene. */
export function sceneShots(shots: readonly Shot[], sceneId: string): Shot[] {
  return shots.filter((s) => s.sceneId === sceneId);
}

/** The first free shot number of a scene. */
export function nextShotNumber(shots: readonly Shot[], scenes: readonly SceneSummary[], sceneId: string): string {
  const index = scenes.findIndex((s) => s.id === sceneId);
  const prefix = index < 0 ? "" : sceneNumber(scenes, index);
  const taken = new Set(sceneShots(shots, sceneId).map((s) => s.number));
  for (let n = 0; ; n++) {
    const number = prefix + shotLetter(n);
    if (!taken.has(number)) return number;
  }
}
