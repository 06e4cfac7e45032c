import { describe, expect, it } from "vitest";
import { scriptFormats } from "../model";
import { formatStyleSheet, pageLeft } from "./formatStyleSheet";

describe("formatStyleSheet", () => {
  it("writes one rule per element style with the page's units", () => {
    const lines = formatStyleSheet(scriptFormats.feature).split("\n");
    expect(lines).toContain(
      ".pm-paper .block-character { --left: 2.2; --width: 3.3; text-align: left; text-transform: uppercase; text-decoration: none; margin-top: calc(1 * var(--page-line)); }",
    );
    expect(lines).toContain(
      ".pm-paper .block-act_break { --left: 0; --width: 6; text-align: center; text-transform: uppercase; text-decoration: underline; margin-top: calc(0 * var(--page-line)); }",
    );
    expect(lines).toContain(".pm-paper .block-note { opacity: 0.55; font-style: italic; }");
    const multi = formatStyleSheet(scriptFormats["tv-multi-cam"]);
    expect(multi).toContain(".pm-paper .block-dialogue { --left: 1.5; --width: 3.5; text-align: left; text-transform: none; text-decoration: none; margin-top: calc(0 * var(--page-line)); line-height: calc(2 * var(--page-line)); }");
    const novel = formatStyleSheet(scriptFormats.novel);
    expect(novel).toContain(".pm-paper .block-paragraph { --left: -0.5; --width: 6.5; text-align: left; text-transform: none; text-decoration: none; margin-top: calc(0 * var(--page-line)); text-indent: calc(0.5 * var(--page-inch)); }");
  });

  it("puts the page's left edge at the first palette element", () => {
    expect([pageLeft(scriptFormats.feature), pageLeft(scriptFormats.novel), pageLeft(scriptFormats.commercial)]).toEqual([1.5, 1, 1]);
  });
});
