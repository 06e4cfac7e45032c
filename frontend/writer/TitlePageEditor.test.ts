import { describe, expect, it } from "vitest";
import { withNotice, writersFrom } from "./TitlePageEditor";

describe("the title page editor's fields", () => {
  it("reads writers one per line, a blank line kept, an empty text none", () => {
    expect(writersFrom("")).toEqual([]);
    expect(writersFrom("Ana\n\nBo")).toEqual(["Ana", "", "Bo"]);
  });

  it("sets the notice as the Copyright entry; clearing it keeps the other entries", () => {
    expect(withNotice({ title: "T" }, "© 2026")).toEqual({ title: "T", extra: { Copyright: "© 2026" } });
    expect(withNotice({ extra: { Copyright: "x", Revision: "Blue" } }, "")).toEqual({ extra: { Revision: "Blue" } });
    expect(withNotice({ title: "T", extra: { Copyright: "x" } }, "")).toEqual({ title: "T" });
  });
});
