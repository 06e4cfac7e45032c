import { describe, expect, it } from "vitest";
import type { DraftChange } from "./newDraft";
import { draftReviewText } from "./NewDraftReview";

const change = (kind: DraftChange["kind"], tags = 0, lostTags: string[] = []): DraftChange => ({ kind, sceneId: "s", heading: "H", tags, lostTags });
const keeps = "Bringing it in this way keeps the breakdown, shots, storyboards and schedule with their scenes and keeps scene numbers.";

describe("draftReviewText", () => {
  it.each([
    [[change("same")], keeps],
    [[change("added")], `${keeps} New scenes get letters (5A) if the script is numbered.`],
    [[change("cut")], `${keeps} Cut scenes stay listed as omitted when the script is numbered.`],
    [[change("cut", 1)], `${keeps} Cut scenes (with 1 tagged item) stay listed as omitted when the script is numbered.`],
    [[change("cut", 2), change("cut", 1)], `${keeps} Cut scenes (with 3 tagged items) stay listed as omitted when the script is numbered.`],
    [[change("changed", 2, ["gun"])], `${keeps} 1 tagged word isn't in the new text any more; it stays on the sheet for you to check.`],
    [[change("changed", 2, ["gun", "hat"])], `${keeps} 2 tagged words aren't in the new text any more; they stay on the sheet for you to check.`],
  ])("%#", (changes, text) => {
    expect(draftReviewText(changes)).toBe(text);
  });
});
