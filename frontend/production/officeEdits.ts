// The office lists' typing rules: gear quantities and days, the kept photos of a signed copy, the
// festivals in deadline order.
import type { Festival, Picture } from "./production";

export const maxGearQty = 9999;
export const maxGearDays = 999;
/** Photos kept of one signed copy. */
export const keptSignedPhotos = 6;

/** A typed quantity: rounded, 1 when it is no number or below 1, at most 9,999. */
export function gearQty(text: string): number {
  const n = Math.round(Number(text.trim() === "" ? NaN : text));
  return Number.isFinite(n) && n >= 1 ? Math.min(maxGearQty, n) : 1;
}

/** Typed rental days: rounded, none when it is no number or below 1, at most 999. */
export function gearDays(text: string): number | undefined {
  const n = Math.round(Number(text.trim() === "" ? NaN : text));
  return Number.isFinite(n) && n >= 1 ? Math.min(maxGearDays, n) : undefined;
}

/** The photos with one appended, only the last six kept; `pushed` is the one that went, if any. */
export function withSignedPhoto(photos: readonly Picture[], added: Picture): { photos: Picture[]; pushed: Picture[] } {
  const all = [...photos, added];
  const cut = Math.max(0, all.length - keptSignedPhotos);
  return { photos: all.slice(cut), pushed: all.slice(0, cut) };
}

/** Undoing an append that pushed photos out: the new photo goes and the pushed ones come back first. */
export function withoutSignedPhoto(photos: readonly Picture[], added: Picture, pushed: readonly Picture[]): Picture[] {
  const rest = photos.filter((p) => p.id !== added.id);
  const back = pushed.filter((p) => !rest.some((r) => r.id === p.id));
  return [...back, ...rest];
}

/** Festivals by deadline, those without one last, the list's order kept among equals. */
export function festivalsByDeadline(festivals: readonly Festival[]): Festival[] {
  return festivals
    .map((f, i) => ({ f, i }))
    .sort((a, b) => {
      const x = a.f.deadline;
      const y = b.f.deadline;
      if (x === y) return a.i - b.i;
      if (x === undefined) return 1;
      if (y === undefined) return -1;
      return x < y ? -1 : 1;
    })
    .map(({ f }) => f);
}
