// One scene's breakdown sheet: status, facts, fields, flags, suggested tags, the tags by category,
// the add form, notes, the check against the script and the sheet's PDF.
import { memo, useCallback, useMemo, useState } from "react";
import { sendNotice } from "../../app/notices";
import { formatSeconds } from "../../script-logic/spotTiming";
import type { ScriptDocument } from "../../model";
import {
  addTag,
  elementKey,
  removeElementTags,
  removeTag,
  sceneTagsByCategory,
  tagEveryMention,
  updateSceneBreakdown,
  updateTag,
} from "../../production/breakdown";
import { sceneFlagIds, sceneFlagLabels, timesOfDay, type SceneFlagId } from "../../production/enumerations";
import type { Production, SceneBreakdown, Tag } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import {
  addSuggestedTags,
  markSceneReviewed,
  sceneFlags,
  setSceneFlag,
  type FlagSuggestion,
  type TagSuggestion,
} from "../../production/suggestions";
import type { CategoryIndex } from "./categoryIndex";
import { makePdf, offerDownload } from "../shared/files";
import { pages, sceneLabel, sceneNumber, type ProductionUpdate } from "../shared/productionRecord";

export const suggestionChips = 12;

/** Other scenes holding a tag of this category and name, ignoring case, each counted once. */
export function otherScenesWith(tags: readonly Tag[], tag: Tag): number {
  const key = elementKey(tag.category, tag.name);
  return new Set(tags.filter((t) => t.sceneId !== tag.sceneId && elementKey(t.category, t.name) === key).map((t) => t.sceneId)).size;
}

type TextField = "scriptDay" | "prep" | "estimate" | "screenTime" | "episode" | "unit" | "sequence";
type SheetField = TextField | "timeOfDay" | "locationId" | "synopsis";
const textFields: Record<TextField, [string, string, number]> = {
  scriptDay: ["Script day", "Day 1, Night 2…", 40],
  prep: ["Prep time", "e.g. 1h", 40],
  estimate: ["Shoot time", "e.g. 2h 30m", 40],
  screenTime: ["Screen time", "e.g. 1:30", 20],
  episode: ["Episode", "e.g. 101", 20],
  unit: ["Unit", "Main, 2nd unit…", 40],
  sequence: ["Sequence", "e.g. The chase", 80],
};
/** The sheet's fields, top to bottom. */
export const sheetFields: readonly SheetField[] = [
  "scriptDay", "timeOfDay", "prep", "estimate", "screenTime", "episode", "locationId", "unit", "sequence", "synopsis",
];

export const BreakdownSheet = memo(function BreakdownSheet(props: {
  scene: SceneSummary;
  index: number;
  scenes: readonly SceneSummary[];
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
  doc: ScriptDocument;
  projectTitle: string;
  categories: CategoryIndex;
  rewritten: boolean;
  commercial: boolean;
  /** Cast numbers by lower-case name, as the sheets' PDF and CSV print them. */
  castNumbers: ReadonlyMap<string, string>;
  tagSuggestions: readonly TagSuggestion[];
  flagSuggestions: readonly FlagSuggestion[];
}) {
  const { scene, production, onProduction, categories } = props;
  const [noteOpen, setNoteOpen] = useState<string | null>(null);
  const [removed, setRemoved] = useState<{ tag: Tag; others: number } | null>(null);
  const [busy, setBusy] = useState(false);
  const breakdown: Partial<SceneBreakdown> = production.sceneBreakdowns.find((b) => b.sceneId === scene.id) ?? {};
  const set = (changes: Partial<Omit<SceneBreakdown, "sceneId">>) => onProduction((p) => updateSceneBreakdown(p, scene.id, changes));
  // Made again only when what they read changes, not on every key in the sheet.
  const { tags, elements } = production;
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const flags = useMemo(() => sceneFlags(production, scene.id), [tags, elements, breakdown.flags, scene.id]);
  const suggestedFlags = useMemo(() => props.flagSuggestions.filter((f) => !flags.includes(f.flag)), [props.flagSuggestions, flags]);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const groups = useMemo(() => sceneTagsByCategory(tags, scene.id, production), [tags, production.categories, scene.id]);

  const remove = useCallback(
    (tag: Tag) => {
      const others = otherScenesWith(tags, tag);
      onProduction((p) => removeTag(p, tag.id));
      setRemoved(others > 0 ? { tag, others } : null);
    },
    [tags, onProduction],
  );
  const sheetPdf = async () => {
    setBusy(true);
    try {
      const { breakdownSheetsPdf } = await import("../../production/pdf/breakdownSheets");
      const bytes = await makePdf(() =>
        breakdownSheetsPdf({
          scenes: props.scenes,
          production,
          projectTitle: props.projectTitle,
          sceneIds: [scene.id],
          commercial: props.commercial,
        }),
      );
      offerDownload("breakdownSheet", bytes, props.projectTitle, sceneNumber(scene, props.index));
    } catch {
      sendNotice("Could not make the breakdown PDF.");
    } finally {
      setBusy(false);
    }
  };

  const status = breakdown.status === "doing" || breakdown.status === "done" ? breakdown.status : "";
  // A commercial's row has no heading: its time is the row's running time, not a time of day.
  const headingTime = props.commercial ? null : scene.time;
  return (
    <article className="sheet-main breakdown-sheet" aria-label={`Breakdown of scene ${sceneNumber(scene, props.index)}`}>
      <div className="board-bar">
        <h2>{sceneLabel(scene, props.index)}</h2>
        <span className="board-bar-gap" />
        <label className="inline-field">
          <span className="visually-hidden">Breakdown status</span>
          <select
            aria-label="Breakdown status"
            value={status}
            onChange={(e) => set({ status: (e.target.value || undefined) as SceneBreakdown["status"] })}
          >
            <option value="">Not started</option>
            <option value="doing">In progress</option>
            <option value="done">Done</option>
          </select>
        </label>
      </div>
      {props.rewritten && (
        <p className="notice-line">
          This scene was rewritten after its breakdown was checked. Look it over, then{" "}
          <button type="button" className="link" onClick={() => onProduction((p) => markSceneReviewed(p, props.doc, scene.id))}>
            mark it checked
          </button>
        </p>
      )}
      <dl className="facts">
        <div><dt>Sheet</dt><dd>{props.index + 1}</dd></div>
        <div><dt>Scene</dt><dd>{sceneNumber(scene, props.index)}</dd></div>
        <div><dt>Int / Ext</dt><dd>{scene.setting === "UNKNOWN" ? "–" : scene.setting}</dd></div>
        <div><dt>Day / Night</dt><dd>{breakdown.timeOfDay ?? headingTime ?? "–"}</dd></div>
        {props.commercial ? (
          <div><dt>Length</dt><dd>{scene.seconds !== undefined ? formatSeconds(scene.seconds) : (scene.time ?? "–")}</dd></div>
        ) : (
          <div><dt>Pages</dt><dd>{pages(scene.eighths)}</dd></div>
        )}
        <div><dt>Set</dt><dd>{scene.location ?? scene.heading}</dd></div>
      </dl>

      <div className="sheet-fields">
        {sheetFields.map((key) =>
          key === "timeOfDay" ? (
            <label className="sheet-field" key={key}>
              <span>Time of day</span>
              <select value={breakdown.timeOfDay ?? ""} onChange={(e) => set({ timeOfDay: e.target.value || undefined })}>
                <option value="">{headingTime ? `${headingTime} (from the heading)` : "From the heading"}</option>
                {timesOfDay
                  .filter((t) => t !== headingTime)
                  .map((t) => (
                    <option key={t}>{t}</option>
                  ))}
              </select>
            </label>
          ) : key === "locationId" ? (
            <label className="sheet-field" key={key}>
              <span>Location</span>
              <select value={breakdown.locationId ?? ""} onChange={(e) => set({ locationId: e.target.value || undefined })}>
                <option value="">Not chosen</option>
                {production.locations.map((l) => (
                  <option key={l.id} value={l.id}>
                    {l.name}
                  </option>
                ))}
              </select>
            </label>
          ) : key === "synopsis" ? (
            <label className="sheet-field wide" key={key}>
              <span>Synopsis</span>
              <input value={breakdown.synopsis ?? ""} placeholder="One line: what happens" maxLength={300} onChange={(e) => set({ synopsis: e.target.value || undefined })} />
            </label>
          ) : (
            <label className="sheet-field" key={key}>
              <span>{textFields[key][0]}</span>
              <input
                value={breakdown[key] ?? ""}
                placeholder={textFields[key][1]}
                maxLength={textFields[key][2]}
                onChange={(e) => set({ [key]: e.target.value || undefined })}
              />
            </label>
          ),
        )}
      </div>

      <SheetFlags sceneId={scene.id} flags={flags} suggested={suggestedFlags} onProduction={onProduction} />

      <SuggestedTagChips suggestions={props.tagSuggestions} categories={categories} onProduction={onProduction} />

      {removed && (
        <div className="confirm" role="status">
          <span>
            Removed {removed.tag.name} from this scene. It's also in {removed.others} other {removed.others === 1 ? "scene" : "scenes"}.
          </span>
          <button
            type="button"
            onClick={() => (onProduction((p) => removeElementTags(p, removed.tag.category, removed.tag.name)), setRemoved(null))}
          >
            Remove it from every scene
          </button>
          <button type="button" onClick={() => setRemoved(null)}>
            Keep the others
          </button>
        </div>
      )}

      <TagGroups
        groups={groups}
        categories={categories}
        castNumbers={props.castNumbers}
        noteOpen={noteOpen}
        onNoteOpen={setNoteOpen}
        onRemove={remove}
        onProduction={onProduction}
      />

      <AddTagForm sceneId={scene.id} tags={tags} categories={categories} doc={props.doc} onProduction={onProduction} />

      <label className="sheet-field wide">
        <span>Notes for this scene</span>
        <textarea
          maxLength={2000}
          placeholder="Anything departments should know"
          value={breakdown.notes ?? ""}
          onChange={(e) => set({ notes: e.target.value || undefined })}
        />
      </label>

      <div className="sheet-actions">
        <button
          type="button"
          title="Remember the scene as it reads now, so later rewrites are flagged"
          onClick={() => onProduction((p) => markSceneReviewed(p, props.doc, scene.id))}
        >
          {breakdown.reviewed && !props.rewritten ? "Checked against the script ✓" : "Mark checked against the script"}
        </button>
        <button type="button" disabled={busy} onClick={() => void sheetPdf()}>
          This sheet as PDF
        </button>
      </div>
    </article>
  );
});

/** The scene's flags, the flags the script suggests and the menu to add one. */
const SheetFlags = memo(function SheetFlags({
  sceneId,
  flags,
  suggested,
  onProduction,
}: {
  sceneId: string;
  flags: readonly SceneFlagId[];
  suggested: readonly FlagSuggestion[];
  onProduction: (update: ProductionUpdate) => void;
}) {
  return (
    <div className="flags" role="group" aria-label="Safety and permit flags">
      <span>Flags:</span>
      {flags.map((f) => (
        <button key={f} type="button" className="chip" title="Turn this flag off" onClick={() => onProduction((p) => setSceneFlag(p, sceneId, f, false))}>
          {sceneFlagLabels[f]}
        </button>
      ))}
      {suggested.map((f) => (
        <span key={f.flag} className="chip suggested">
          <button type="button" className="link" title={`Suggested by “${f.why}”`} onClick={() => onProduction((p) => setSceneFlag(p, sceneId, f.flag, true))}>
            + {sceneFlagLabels[f.flag]}?
          </button>{" "}
          <button
            type="button"
            className="link"
            aria-label={`Not ${sceneFlagLabels[f.flag]}`}
            title="Don't suggest this again for this scene"
            onClick={() => onProduction((p) => setSceneFlag(p, sceneId, f.flag, false))}
          >
            no
          </button>
        </span>
      ))}
      <select
        aria-label="Add a flag"
        value=""
        onChange={(e) => e.target.value && onProduction((p) => setSceneFlag(p, sceneId, e.target.value as SceneFlagId, true))}
      >
        <option value="">Add a flag…</option>
        {sceneFlagIds
          .filter((f) => !flags.includes(f))
          .map((f) => (
            <option key={f} value={f}>
              {sceneFlagLabels[f]}
            </option>
          ))}
      </select>
    </div>
  );
});

/** The script's words not tagged yet in the scene, as chips that tag them. */
const SuggestedTagChips = memo(function SuggestedTagChips({
  suggestions,
  categories,
  onProduction,
}: {
  suggestions: readonly TagSuggestion[];
  categories: CategoryIndex;
  onProduction: (update: ProductionUpdate) => void;
}) {
  if (suggestions.length === 0) return null;
  return (
    <div className="suggested-tags">
      <span>Not tagged yet:</span>
      {suggestions.slice(0, suggestionChips).map((s) => {
        const c = categories.get(s.category);
        return (
          <button
            key={`${s.category}\u0000${s.name}`}
            type="button"
            className="chip"
            style={{ borderColor: c.color }}
            title={`Add to ${c.label}`}
            onClick={() => onProduction((p) => addSuggestedTags(p, [s]))}
          >
            {s.name}
          </button>
        );
      })}
      <button type="button" onClick={() => onProduction((p) => addSuggestedTags(p, suggestions))}>
        Add all {suggestions.length}
      </button>
    </div>
  );
});

/** The scene's tags by category, each with its quantity, its note and its remove button. */
const TagGroups = memo(function TagGroups({
  groups,
  categories,
  castNumbers,
  noteOpen,
  onNoteOpen,
  onRemove,
  onProduction,
}: {
  groups: ReturnType<typeof sceneTagsByCategory>;
  categories: CategoryIndex;
  castNumbers: ReadonlyMap<string, string>;
  noteOpen: string | null;
  onNoteOpen: (tagId: string | null) => void;
  onRemove: (tag: Tag) => void;
  onProduction: (update: ProductionUpdate) => void;
}) {
  const castNumber = (t: Tag) => castNumbers.get(t.name.toLowerCase());
  const castOrder = (t: Tag) => Number(castNumber(t)) || 999;
  if (groups.length === 0) return <p className="hint">Nothing tagged in this scene yet. Select words in the script and choose Tag, or add things below.</p>;
  return groups.map((g) => {
    const c = categories.get(g.category);
    const tags = g.category === "cast" ? [...g.tags].sort((a, b) => castOrder(a) - castOrder(b)) : g.tags;
    return (
      <section key={g.category} className="tag-group" aria-label={c.label}>
        <h3 style={{ borderColor: c.color }}>{c.label}</h3>
        <ul>
          {tags.map((t) => (
            <li key={t.id}>
              <span className="tag-name">
                {g.category === "cast" && castNumber(t) !== undefined && <span className="cast-number">{castNumber(t)} </span>}
                {t.name}
              </span>
              <input
                className="qty"
                type="number"
                min={1}
                step={1}
                placeholder="Qty"
                aria-label={`How many ${t.name}`}
                value={t.quantity ?? ""}
                onChange={(e) => {
                  const n = Math.floor(Number(e.target.value));
                  onProduction((p) => updateTag(p, t.id, { quantity: e.target.value === "" || !(n >= 1) ? null : n }));
                }}
              />
              <button type="button" title="Note for this scene" aria-label={`Note for ${t.name}`} onClick={() => onNoteOpen(noteOpen === t.id ? null : t.id)}>
                ✎
              </button>
              <button type="button" title="Remove from this scene" aria-label={`Remove ${t.name} from this scene`} onClick={() => onRemove(t)}>
                ×
              </button>
              {(noteOpen === t.id || t.note) && (
                <input
                  className="tag-note"
                  aria-label={`Note for ${t.name} in this scene`}
                  placeholder="Note for this scene"
                  maxLength={200}
                  value={t.note ?? ""}
                  onChange={(e) => onProduction((p) => updateTag(p, t.id, { note: e.target.value || null }))}
                />
              )}
            </li>
          ))}
        </ul>
      </section>
    );
  });
});

/** The form that tags a thing in the scene, and with a tick in every scene that mentions it. */
const AddTagForm = memo(function AddTagForm({
  sceneId,
  tags,
  categories,
  doc,
  onProduction,
}: {
  sceneId: string;
  tags: readonly Tag[];
  categories: CategoryIndex;
  doc: ScriptDocument;
  onProduction: (update: ProductionUpdate) => void;
}) {
  const [category, setCategory] = useState("props");
  const [name, setName] = useState("");
  const [everywhere, setEverywhere] = useState(false);
  const known = useMemo(() => new Set(tags.filter((t) => t.category === category).map((t) => t.name)), [tags, category]);
  const add = () => {
    const typed = name;
    onProduction((p) => {
      const one = addTag(p, sceneId, category, typed);
      return everywhere ? tagEveryMention(one, doc, category, typed).production : one;
    });
    setName("");
  };
  return (
    <form
      className="add-tag"
      onSubmit={(e) => {
        e.preventDefault();
        if (name.trim()) add();
      }}
    >
      <select aria-label="Category" value={category} onChange={(e) => setCategory(e.target.value)}>
        {categories.shown.map((c) => (
          <option key={c.id} value={c.id}>
            {c.label}
          </option>
        ))}
      </select>
      <input
        aria-label="Name"
        placeholder="e.g. Vintage revolver"
        maxLength={120}
        list={`known-${sceneId}`}
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <datalist id={`known-${sceneId}`}>
        {[...known].map((n) => (
          <option key={n} value={n} />
        ))}
      </datalist>
      <button type="submit" disabled={!name.trim()}>
        Add
      </button>
      <label title="Also tag it in every other scene that mentions it">
        <input type="checkbox" checked={everywhere} onChange={(e) => setEverywhere(e.target.checked)} /> and every scene it's mentioned
      </label>
    </form>
  );
});
