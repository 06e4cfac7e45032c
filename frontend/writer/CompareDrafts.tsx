// The comparison of two drafts as a sheet over the whole window.
import { Fragment, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { ScriptDocument } from "../model";
import { compareDrafts, type ComparisonLine, type SceneComparison } from "./compareDrafts";
import { sheetAttribute } from "../ui/sheet";
import "../styles/writer-tools.css";
import { useEscapeCapture } from "./useEscapeCapture";

const kindLabels: Record<SceneComparison["mark"], string> = { same: "Same", changed: "Rewritten", added: "New", cut: "Cut" };
const number = (n: number) => n.toLocaleString();

function Line({ line }: { line: ComparisonLine }) {
  const cls = `cmp-line el-${line.type} ${line.mark}`;
  if (line.mark === "changed" && line.runs) {
    return (
      <p className={cls}>
        {line.runs.map((run, i) => (
          <Fragment key={i}>
            {i > 0 && " "}
            {run.mark === "same" ? (
              <span>{run.text}</span>
            ) : run.mark === "added" ? (
              <ins>
                <span className="sr-only">(added) </span>
                {run.text}
              </ins>
            ) : (
              <del>
                <span className="sr-only">(cut) </span>
                {run.text}
              </del>
            )}
          </Fragment>
        ))}
      </p>
    );
  }
  return (
    <p className={cls}>
      {line.mark === "added" && <span className="sr-only">Added: </span>}
      {line.mark === "cut" && <span className="sr-only">Cut: </span>}
      {line.text}
    </p>
  );
}

function Lines({ scene, onlyChanges }: { scene: SceneComparison; onlyChanges: boolean }) {
  if (!(onlyChanges && scene.mark === "changed")) return scene.lines.map((l, i) => <Line key={i} line={l} />);
  const out: ReactNode[] = [];
  let run = 0;
  const fold = (key: number) => {
    if (run > 0) out.push(<p key={`f${key}`} className="cmp-fold">{run === 1 ? "1 line the same" : `${number(run)} lines the same`}</p>);
    run = 0;
  };
  scene.lines.forEach((l, i) => {
    if (l.mark === "same") run++;
    else {
      fold(i);
      out.push(<Line key={i} line={l} />);
    }
  });
  fold(scene.lines.length);
  return out;
}

export function CompareDrafts({
  before,
  after,
  beforeName,
  afterName = "this draft",
  onClose,
}: {
  before: ScriptDocument;
  after: ScriptDocument;
  beforeName: string;
  afterName?: string;
  onClose: () => void;
}) {
  const report = useMemo(() => compareDrafts(before, after), [before, after]);
  const [onlyChanges, setOnlyChanges] = useState(true);
  const sheet = useRef<HTMLDivElement>(null);
  useEscapeCapture(onClose);
  useEffect(() => sheet.current?.focus(), []);
  const allSame = report.added === 0 && report.cut === 0 && report.changed === 0 && report.scenes.every((s) => s.mark === "same");
  const shown = onlyChanges ? report.scenes.filter((s) => s.mark !== "same") : report.scenes;
  return (
    <div className="compare-backdrop" {...{ [sheetAttribute]: "" }}>
      <div ref={sheet} className="compare-sheet" role="dialog" aria-label="Compare drafts" tabIndex={-1}>
        <header className="compare-head">
          <div>
            <h2>Compare drafts</h2>
            <p>
              From {beforeName} to {afterName === "this draft" ? afterName : <strong>{afterName}</strong>}
            </p>
          </div>
          <button type="button" className="dialog-close" aria-label="Close" onClick={onClose}>
            ×
          </button>
        </header>
        <div className="compare-counts">
          <span>{number(report.changed)} rewritten</span>
          <span>{number(report.added)} new</span>
          <span>{number(report.cut)} cut</span>
          <span>{number(report.same)} the same</span>
          <span>
            {number(report.wordsAdded)} words in, {number(report.wordsCut)} out
          </span>
          <label>
            <input type="checkbox" checked={onlyChanges} onChange={(e) => setOnlyChanges(e.target.checked)} /> Only changes
          </label>
        </div>
        <div className="compare-body">
          {allSame && <p className="compare-same">The words are the same in both drafts.</p>}
          {shown.map((scene, i) => (
            <article key={i} className={`cmp-scene ${scene.mark}`}>
              <header>
                <span className="cmp-kind">{kindLabels[scene.mark]}</span> {scene.number && <span className="cmp-number">{scene.number}</span>}{" "}
                {scene.mark === "cut" ? <s className="cmp-heading">{scene.heading}</s> : <span className="cmp-heading">{scene.heading}</span>}
                {scene.oldHeading && <span className="cmp-was"> Was {scene.oldHeading}</span>}
              </header>
              <Lines scene={scene} onlyChanges={onlyChanges} />
            </article>
          ))}
        </div>
      </div>
    </div>
  );
}
