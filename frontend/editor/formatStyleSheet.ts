// The page look of a script format, as style rules put in front of the editor's page and the
// custom properties of the page's host element. The script page's stylesheet
// (styles/script-page.css) turns them into lengths: `--page-inch` is one inch of paper on screen
// and `--page-line` one row at the format's lines per inch.
import type { BlockType, ScriptFormat } from "../model";

const num = (value: number): string => String(Math.round(value * 10_000) / 10_000);

export function formatStyleSheet(format: ScriptFormat): string {
  const rules: string[] = [];
  for (const [type, style] of Object.entries(format.elements)) {
    if (!style) continue;
    const parts = [
      `--left: ${num(style.left - 1.5)}`,
      `--width: ${num(style.width)}`,
      `text-align: ${style.align ?? "left"}`,
      `text-transform: ${style.uppercase ? "uppercase" : "none"}`,
      `text-decoration: ${style.underline ? "underline" : "none"}`,
      `margin-top: calc(${num(style.spaceBefore)} * var(--page-line))`,
    ];
    if (style.lineSpacing !== undefined && style.lineSpacing !== 1) {
      parts.push(`line-height: calc(${num(style.lineSpacing)} * var(--page-line))`);
    }
    if (style.firstLineIndent) parts.push(`text-indent: calc(${num(style.firstLineIndent)} * var(--page-inch))`);
    rules.push(`.pm-paper .block-${type} { ${parts.join("; ")}; }`);
    if (style.hidden) rules.push(`.pm-paper .block-${type} { opacity: 0.55; font-style: italic; }`);
  }
  return rules.join("\n");
}

/** The left edge of the format's first palette element, in inches. */
export function pageLeft(format: ScriptFormat): number {
  const first: BlockType | undefined = format.palette[0];
  return (first !== undefined ? format.elements[first]?.left : undefined) ?? 1.5;
}

/** The typefaces that stand in for a page's font when it is missing, by the font's name. */
const fallbacks: Record<string, string> = {
  "Courier Prime": '"Courier Prime", "Courier New", Courier, monospace',
  "Times New Roman": '"Times New Roman", Times, "Liberation Serif", serif',
};

/** The page's geometry and type as custom properties for the element that holds the paper. */
export function pageProperties(format: ScriptFormat): Record<string, string> {
  const page = format.page;
  return {
    "--page-left": num(pageLeft(format)),
    "--page-width": num(page.widthIn),
    "--page-height": num(page.heightIn),
    "--page-top": num(page.marginTop),
    "--page-bottom": num(page.marginBottom),
    "--page-font": fallbacks[page.font] ?? `"${page.font}", serif`,
    "--page-font-size": num(page.fontSizePt),
    "--page-lines-per-inch": num(page.linesPerInch),
  };
}
