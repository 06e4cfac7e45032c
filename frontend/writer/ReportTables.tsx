// The outline screen's Characters and Locations tabs: the two reports as tables, with "Export CSV".
import { formatEighths, type ScriptDocument } from "../model";
import type { SceneSummary } from "../production/sceneSummary";
import { characterReport, charactersCsv, locationReport, locationsCsv, reportFileName, sceneNumberOf } from "./reports";

export interface ReportTableProps {
  doc: ScriptDocument;
  scenes: readonly SceneSummary[];
  onOpenScene: (headingId: string) => void;
  onDownload: (blob: Blob, name: string) => void;
}

function SceneLinks({ ids, scenes, onOpenScene }: { ids: readonly string[]; scenes: readonly SceneSummary[]; onOpenScene: (id: string) => void }) {
  return (
    <span className="report-links">
      {ids.map((id) => (
        <button key={id} type="button" className="link" onClick={() => onOpenScene(id)}>
          {sceneNumberOf(scenes, id)}
        </button>
      ))}
    </span>
  );
}

const exportButton = (onClick: () => void) => (
  <div className="report-actions">
    <button type="button" onClick={onClick}>
      Export CSV
    </button>
  </div>
);

const csvBlob = (text: string) => new Blob([text], { type: "text/csv" });

export function CharactersReport({ doc, scenes, onOpenScene, onDownload }: ReportTableProps) {
  const rows = characterReport(doc, scenes);
  if (rows.length === 0) return <p className="report-empty">Characters show here once they speak.</p>;
  const pages = (a: number | null, b: number | null) => (a === null ? "" : a === b ? String(a) : `${a}–${b}`);
  return (
    <div className="report">
      {exportButton(() => onDownload(csvBlob(charactersCsv(doc, scenes)), reportFileName(doc, "Characters")))}
      <table className="report-table">
        <thead>
          <tr>
            <th>Character</th>
            <th>Speeches</th>
            <th>Words</th>
            <th>Pages</th>
            <th>Speaks in</th>
            <th>Also named in</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => (
            <tr key={r.name}>
              <td>
                <strong>{r.name}</strong>
              </td>
              <td>{r.speeches}</td>
              <td>{r.words}</td>
              <td>{pages(r.firstPage, r.lastPage)}</td>
              <td>
                <SceneLinks ids={r.scenes} scenes={scenes} onOpenScene={onOpenScene} />
              </td>
              <td>
                <SceneLinks ids={r.mentioned} scenes={scenes} onOpenScene={onOpenScene} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function LocationsReport({ doc, scenes, onOpenScene, onDownload }: ReportTableProps) {
  const rows = locationReport(scenes);
  if (rows.length === 0) return <p className="report-empty">Locations show here as you write scene headings.</p>;
  return (
    <div className="report">
      {exportButton(() => onDownload(csvBlob(locationsCsv(scenes)), reportFileName(doc, "Locations")))}
      <table className="report-table">
        <thead>
          <tr>
            <th>Location</th>
            <th>Int/Ext</th>
            <th>Pages</th>
            <th>Time of day</th>
            <th>Scenes</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => (
            <tr key={r.location}>
              <td>
                <strong>{r.location}</strong>
              </td>
              <td>{r.settings.join("/")}</td>
              <td>{formatEighths(r.eighths)}</td>
              <td>{[...r.times].map(([time, n]) => `${time.toLowerCase()} ${n}`).join(", ")}</td>
              <td>
                <SceneLinks ids={r.scenes} scenes={scenes} onOpenScene={onOpenScene} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
