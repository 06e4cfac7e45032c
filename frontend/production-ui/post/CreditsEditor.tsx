// The end credits: drafted from cast and crew, edited section by section, exported as text and PDF.
import { useMemo } from "react";
import { sendNotice } from "../../app/notices";
import { newId } from "../../model";
import { creditsText, draftCredits } from "../../production/post";
import { missingSections, moveSection, settledCreditNames, typedCreditNames } from "../../production/postLists";
import type { CreditBlock, CreditEntry, Production } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { makePdf, offerDownload } from "../shared/files";
import { speakingParts } from "../shared/productionRecord";

const textLimit = 120;

export interface CreditsEditorProps {
  production: Production;
  scenes: readonly SceneSummary[];
  projectTitle: string;
  onProduction: (update: (p: Production) => Production) => void;
}

export function CreditsEditor({ production, scenes, projectTitle, onProduction }: CreditsEditorProps) {
  const sections = production.credits ?? [];
  const parts = useMemo(() => speakingParts(scenes), [scenes]);
  const setSections = (change: (list: readonly CreditBlock[]) => readonly CreditBlock[]) =>
    onProduction((p) => {
      const before = p.credits ?? [];
      const after = change(before);
      return after === before ? p : { ...p, credits: [...after] };
    });
  const setSection = (id: string, change: (s: CreditBlock) => CreditBlock) =>
    setSections((l) => {
      const next = l.map((s) => (s.id === id ? change(s) : s));
      return next.every((s, i) => s === l[i]) ? l : next;
    });
  const setEntry = (id: string, index: number, change: (e: CreditEntry) => CreditEntry) =>
    setSection(id, (s) => {
      const entry = s.entries[index];
      const next = entry === undefined ? entry : change(entry);
      return next === entry ? s : { ...s, entries: s.entries.map((e, i) => (i === index ? next : e)) };
    });

  const pdf = async () => {
    try {
      const { creditsPdf } = await import("../../production/pdf/credits");
      const bytes = await makePdf(() => creditsPdf({ sections, projectTitle }));
      offerDownload("creditsPdf", bytes, projectTitle);
    } catch {
      sendNotice("Could not make the credits PDF.");
    }
  };

  return (
    <section className="post-list credits-editor" aria-label="Credits">
      <div className="board-bar">
        <h2>Credits</h2>
        <span className="board-bar-gap" />
        {sections.length > 0 && (
          <>
            <button type="button" onClick={() => offerDownload("creditsText", creditsText(sections), projectTitle)}>
              Text
            </button>
            <button type="button" onClick={() => void pdf()}>
              PDF
            </button>
          </>
        )}
        {sections.length === 0 ? (
          <button type="button" onClick={() => setSections((l) => (l.length > 0 ? l : draftCredits(production, parts)))}>
            Draft from cast and crew
          </button>
        ) : (
          <button
            type="button"
            onClick={() =>
              onProduction((p) => {
                const missing = missingSections(p.credits ?? [], draftCredits(p, parts));
                return missing.length === 0 ? p : { ...p, credits: [...(p.credits ?? []), ...missing] };
              })
            }
          >
            Add missing departments
          </button>
        )}
      </div>
      <p className="hint">
        End credits start from cast and crew: the cast in order of appearance, then crew by department. Edit anything, add thanks and music, and export
        for the editor's title tool.
      </p>
      {sections.length === 0 && <p className="hint">Nothing yet. Add people under Shoot › Cast and crew, then draft the credits here.</p>}
      {sections.map((s, k) => (
        <section key={s.id} className="credit-section" aria-label={s.heading || "Section"}>
          <div className="credit-section-bar">
            <input
              className="credit-heading"
              aria-label="Section heading"
              placeholder="Section heading"
              maxLength={textLimit}
              value={s.heading}
              onChange={(e) => setSection(s.id, (x) => ({ ...x, heading: e.target.value.slice(0, textLimit) }))}
            />
            <button type="button" aria-label="Move up" title="Move up" disabled={k === 0} onClick={() => setSections((l) => moveSection(l, l.findIndex((x) => x.id === s.id), -1))}>
              ↑
            </button>
            <button
              type="button"
              aria-label="Move down"
              title="Move down"
              disabled={k === sections.length - 1}
              onClick={() => setSections((l) => moveSection(l, l.findIndex((x) => x.id === s.id), 1))}
            >
              ↓
            </button>
            <button type="button" onClick={() => setSections((l) => l.filter((x) => x.id !== s.id))}>
              Remove
            </button>
          </div>
          {s.entries.map((e, i) => (
            <div key={i} className="credit-line">
              <input
                aria-label="Role"
                placeholder="Role"
                maxLength={textLimit}
                value={e.role}
                onChange={(ev) => setEntry(s.id, i, (x) => ({ ...x, role: ev.target.value.slice(0, textLimit) }))}
              />
              <input
                className="credit-names"
                aria-label="Names"
                placeholder="Names, separated by commas"
                value={e.names.join(", ")}
                onChange={(ev) => setEntry(s.id, i, (x) => ({ ...x, names: typedCreditNames(ev.target.value) }))}
                onBlur={() =>
                  setEntry(s.id, i, (x) => {
                    const names = settledCreditNames(x.names);
                    return names === x.names ? x : { ...x, names: [...names] };
                  })
                }
              />
              <button
                type="button"
                aria-label="Remove line"
                title="Remove line"
                onClick={() => setSection(s.id, (x) => ({ ...x, entries: x.entries.filter((_, j) => j !== i) }))}
              >
                ×
              </button>
            </div>
          ))}
          <button type="button" onClick={() => setSection(s.id, (x) => ({ ...x, entries: [...x.entries, { role: "", names: [] }] }))}>
            + Line
          </button>
        </section>
      ))}
      {sections.length > 0 && (
        <button
          type="button"
          onClick={() => setSections((l) => [...l, { id: uniqueSectionId(l), heading: "Special thanks", entries: [{ role: "", names: [] }] }])}
        >
          Add a section
        </button>
      )}
    </section>
  );
}

function uniqueSectionId(sections: readonly CreditBlock[]): string {
  const ids = new Set(sections.map((s) => s.id));
  let id = newId("cs");
  while (ids.has(id)) id = newId("cs");
  return id;
}
