import { describe, expect, it } from "vitest";
import { validateDocument } from "./validation";
import { makeDocument } from "./document";
import { cutText, fitTitlePage, titlePageNotices } from "./titlePageLimits";

describe("cutText", () => {
  it("cuts at the limit, one shorter rather than inside a surrogate pair", () => {
    expect(cutText("abcdef", 4)).toBe("abcd");
    expect(cutText("abc😀", 4)).toBe("abc");
    expect(cutText("ab😀", 4)).toBe("ab😀");
    expect(cutText("abc", 4)).toBe("abc");
  });
});

describe("fitTitlePage", () => {
  const long = "x".repeat(2_001);
  it("hands back the very page that fits", () => {
    const page = { title: "Night", authors: ["A", ""], extra: { Copyright: "c" } };
    expect(fitTitlePage({}, page)).toEqual({ page, notice: null });
    expect(fitTitlePage({}, page).page).toBe(page);
  });

  it.each([
    ["a long title", { title: long }, { title: "x".repeat(2_000) }, titlePageNotices.field],
    ["a long contact ending in an emoji", { contact: "y".repeat(1_999) + "😀" }, { contact: "y".repeat(1_999) }, titlePageNotices.field],
    ["a long writer", { authors: ["w".repeat(201)] }, { authors: ["w".repeat(200)] }, titlePageNotices.writer],
    ["a long notice", { extra: { Copyright: long } }, { extra: { Copyright: "x".repeat(2_000) } }, titlePageNotices.field],
  ])("cuts %s with a notice", (_n, next, want, notice) => {
    expect(fitTitlePage({}, next)).toEqual({ page: want, notice });
  });

  it("refuses a 21st writer and a 51st other entry, keeping what was there", () => {
    const twenty = Array.from({ length: 20 }, (_, i) => `W${i}`);
    const before = { authors: twenty };
    expect(fitTitlePage(before, { authors: [...twenty, ""] })).toEqual({ page: { authors: twenty }, notice: titlePageNotices.writers });
    const fifty = Object.fromEntries(Array.from({ length: 50 }, (_, i) => [`k${i}`, "v"]));
    const withExtra = { extra: fifty };
    expect(fitTitlePage(withExtra, { extra: { ...fifty, Copyright: "c" } })).toEqual({ page: withExtra, notice: titlePageNotices.extras });
  });

  it("keeps every page it hands back loadable", () => {
    const next = { title: long, credit: long, source: long, draftDate: long, contact: long, authors: Array.from({ length: 25 }, () => "n".repeat(300)) };
    const { page } = fitTitlePage({}, next);
    expect(() => validateDocument(JSON.parse(JSON.stringify(makeDocument("feature", [], page))))).not.toThrow();
  });
});
