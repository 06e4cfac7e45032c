// The laid-out pages of the script, drawn line by line on their grid.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from "react";
import { revisionColor, type Page, type PageLine, type Pagination } from "../model";
import { useShownAndIdle } from "../ui/useDrawnCount";
import { spanInWindow, useWindowFollow } from "../ui/windowFollow";
import "../styles/writer-tools.css";

const revisedInk = "#1d1d1d";

function Line({ line, number }: { line: PageLine; number?: string }) {
  const place = (l: PageLine): CSSProperties => ({
    left: `calc(${l.left} * var(--in, 1in))`,
    width: `calc(${l.width} * var(--in, 1in))`,
    textAlign: l.align,
    textDecoration: l.underline ? "underline" : undefined,
  });
  const revised = line.revision !== undefined || line.right?.revision !== undefined;
  const bar = line.revision ?? line.right?.revision;
  return (
    <div className="page-line">
      {bar !== undefined && bar !== "white" && (
        <span className="page-rev-bar" aria-hidden="true" style={{ left: `calc(${line.left} * var(--in, 1in) - 26px)`, background: revisionColor(bar).hex }} />
      )}
      <span className="page-mark" aria-hidden={!revised}>
        {revised ? "*" : ""}
      </span>
      {number !== undefined && (
        <span className="page-scene-number" aria-hidden="true" style={{ left: `calc(${line.left - 0.75} * var(--in, 1in))` }}>
          {number}
        </span>
      )}
      <span className="page-text" style={place(line)}>
        {line.text}
      </span>
      {number !== undefined && (
        <span className="page-scene-number page-scene-number-right" aria-hidden="true">
          {number}
        </span>
      )}
      {line.right && (
        <span className="page-text page-right" style={place(line.right)}>
          {line.right.text}
        </span>
      )}
    </div>
  );
}

/** The first line of each numbered scene heading, with its number. */
function numberedLines(lines: readonly PageLine[], sceneNumbers: ReadonlyMap<string, string>): (string | undefined)[] {
  return lines.map((line, i) =>
    line.kind === "scene_heading" && line.blockId !== undefined && lines[i - 1]?.blockId !== line.blockId ? sceneNumbers.get(line.blockId) : undefined,
  );
}

/** A page's words, a line per line of the page, for its stand-in. */
function pageWords(page: Page): string {
  return page.lines.map((line) => (line.right ? `${line.text}\t${line.right.text}` : line.text)).join("\n");
}

/** Pages drawn before their places are known: those the first screen shows. */
const pagesFirst = 2;

/**
 * The pages; `sceneNumbers` gives the numbered headings' numbers by block id, printed either side of them.
 * Only the pages near the window are drawn; every other one is a stand-in of its height holding its
 * words out of sight (put in once the first frame is shown), so the scroll height stays and find in
 * page reaches them. The engine leaves those words out of what a screen reader reads, so the
 * stand-in carries them as its description too.
 */
export function PageView({ pagination, sceneNumbers }: { pagination: Pagination; sceneNumbers?: ReadonlyMap<string, string> }) {
  const view = useRef<HTMLDivElement>(null);
  const [span, setSpan] = useState({ from: 0, to: pagesFirst });
  const words = useShownAndIdle();
  const measure = useCallback(() => {
    const el = view.current;
    if (!el || !el.isConnected || !el.children.length || el.getBoundingClientRect().height === 0) return;
    const { from, to } = spanInWindow(el.children);
    setSpan((s) => (s.from === from && s.to === to ? s : { from, to }));
  }, []);
  useWindowFollow(view, measure);
  // Before the first paint, and whenever pages come or go, the window is taken from where they are;
  // a change of the page's inch moves them too.
  useLayoutEffect(measure, [measure, pagination.pages.length]);
  useEffect(() => {
    const el = view.current;
    if (!el || typeof ResizeObserver !== "function") return;
    const sized = new ResizeObserver(measure);
    sized.observe(el);
    return () => sized.disconnect();
  }, [measure]);
  return (
    <div className="page-view" ref={view}>
      {pagination.pages.map((page, n) => (
        <PageSheet key={page.index} page={page} drawn={n >= span.from && n < span.to} words={words} sceneNumbers={sceneNumbers} />
      ))}
    </div>
  );
}

// A page drawn again only when it, whether it is drawn or whether a stand-in holds its words changes.
const PageSheet = memo(function PageSheet({ page, drawn, words, sceneNumbers }: { page: Page; drawn: boolean; words: boolean; sceneNumbers?: ReadonlyMap<string, string> }) {
  const label = page.label === "" ? "1" : page.label.replace(/\.$/, "");
  const paper = page.revision && page.revision !== "white" ? { background: revisionColor(page.revision).hex, color: revisedInk } : undefined;
  const standing = drawn || !words ? undefined : pageWords(page);
  return (
    <section className="page-sheet" aria-label={`Page ${label}`} aria-description={standing} style={paper} data-stub={drawn ? undefined : "1"}>
      <header className="page-top">
        <span className="page-revision">{page.revisionHeader ?? ""}</span>
        <span className="page-number">{page.label}</span>
      </header>
      {drawn ? (
        (() => {
          const numbers = sceneNumbers ? numberedLines(page.lines, sceneNumbers) : [];
          return page.lines.map((line, i) =>
            line.text === "" && line.right === undefined ? <div key={i} className="page-line blank" /> : <Line key={i} line={line} number={numbers[i]} />,
          );
        })()
      ) : (
        <div className="page-words" aria-hidden="true" style={{ "--lines": page.lines.length } as CSSProperties}>
          {standing ?? ""}
        </div>
      )}
    </section>
  );
});
