// Keeps a title page within what a loadable document may hold: long fields are cut (never inside
// a surrogate pair), a 21st writer and a 51st extra entry are refused, each with a sentence saying so.
import type { TitlePage } from "./document";
import { documentLimits as L } from "./limits";

export const titlePageNotices = {
  field: "A title page field holds at most 2,000 characters, so the rest was left out.",
  writer: "A writer's name holds at most 200 characters, so the rest was left out.",
  writers: "A title page holds at most 20 writers.",
  extras: "A title page holds at most 50 other entries.",
} as const;

/** The text cut to at most `max` UTF-16 units, one shorter when the cut would split a pair. */
export function cutText(text: string, max: number): string {
  if (text.length <= max) return text;
  const code = text.charCodeAt(max - 1);
  return text.slice(0, code >= 0xd800 && code <= 0xdbff ? max - 1 : max);
}

const textFields = ["title", "credit", "source", "draftDate", "contact"] as const;

/**
 * The title page to store in place of `next` (the editor's new page, after `before`), and the
 * notice to show when something was cut or refused; `next` itself when it fits.
 */
export function fitTitlePage(before: TitlePage, next: TitlePage): { page: TitlePage; notice: string | null } {
  let page = next;
  let notice: string | null = null;
  const change = (patch: Partial<TitlePage>, why: string) => {
    page = { ...page, ...patch };
    notice ??= why;
  };
  for (const field of textFields) {
    const value = page[field];
    if (typeof value === "string" && value.length > L.titleField) change({ [field]: cutText(value, L.titleField) }, titlePageNotices.field);
  }
  if (page.authors) {
    if (page.authors.length > L.authors) {
      const kept = before.authors && before.authors.length <= L.authors ? before.authors : page.authors.slice(0, L.authors);
      change({ authors: kept }, titlePageNotices.writers);
    }
    if (page.authors!.some((a) => a.length > L.authorLength)) {
      change({ authors: page.authors!.map((a) => cutText(a, L.authorLength)) }, titlePageNotices.writer);
    }
  }
  if (page.extra) {
    if (Object.keys(page.extra).length > L.extraEntries) {
      change({ extra: before.extra && Object.keys(before.extra).length <= L.extraEntries ? before.extra : undefined }, titlePageNotices.extras);
      if (page.extra === undefined) {
        const { extra: _gone, ...rest } = page;
        page = rest;
      }
    }
    const extra = page.extra;
    if (extra && Object.values(extra).some((v) => v.length > L.titleField)) {
      change({ extra: Object.fromEntries(Object.entries(extra).map(([k, v]) => [k, cutText(v, L.titleField)])) }, titlePageNotices.field);
    }
  }
  return { page, notice };
}
