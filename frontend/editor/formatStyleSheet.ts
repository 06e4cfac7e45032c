// The page look of a script format, as style rules put in front of the editor's page.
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
      `margin-top: calc(${num(style.spaceBefore)} * var(--line))`,
    ];
    if (style.lineSpacing !== undefined && style.lineSpacing !== 1) {
      parts.push(`line-height: calc(${num(style.lineSpacing)} * var(--line))`);
    }
    if (style.firstLineIndent) parts.push(`text-indent: calc(${num(style.firstLineIndent)} * var(--in))`);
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
