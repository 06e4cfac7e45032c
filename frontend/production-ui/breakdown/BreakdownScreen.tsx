// The breakdown: the script scene by scene, with what each scene needs as tags, its facts, flags and
// status. The derived lists (suggestions, rewrites) come from a deferred copy, so typing never waits.
import { memo, useCallback, useDeferredValue, useMemo, useRef, useState } from "react";
import { getFormat, type ScriptDocument } from "../../model";
import { castNumbers } from "../../production/breakdown";
import { emptyProduction, type Production, type SceneBreakdown } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { keptResult } from "../../production/keptResult";
import { scriptReview, scriptTagSuggestions, suggestFlags, suggestTags } from "../../production/suggestions";
import { useDrawnCount, useShownAndIdle } from "../../ui/useDrawnCount";
import { useDrawnSpan, useHeldItems } from "../../ui/windowFollow";
import { BreakdownSheet } from "./BreakdownSheet";
import { categoryIndex } from "./categoryIndex";
import { BreakdownReports } from "./BreakdownReports";
import { CategoryEditor } from "./CategoryEditor";
import { ElementCatalog } from "./ElementCatalog";
import { TagSuggestions } from "./TagSuggestions";
import { useSteadyList } from "./steadyList";
import { sceneLabel, type ProductionUpdate } from "../shared/productionRecord";

/** The cast numbers, once per tags, elements, category order and scene list. */
const keptCastNumbers = keptResult(
  (production: Production, scenes: readonly SceneSummary[]) => castNumbers(production, scenes),
  (production, scenes) => [production.tags, production.elements, production.categories, scenes],
);

export const statusLabels = { none: "Not started", doing: "In progress", done: "Done" } as const;

export function BreakdownScreen({
  scenes,
  production,
  onProduction,
  doc,
  projectTitle,
}: {
  scenes: readonly SceneSummary[];
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
  doc: ScriptDocument;
  projectTitle: string;
}) {
  const [pickedId, setPickedId] = useState<string | null>(null);
  const [view, setView] = useState<"sheet" | "suggest" | "elements" | "categories" | "reports">("sheet");
  const laterDoc = useDeferredValue(doc);
  const laterProduction = useDeferredValue(production);
  const laterScenes = useDeferredValue(scenes);
  // Each list is made again only when what it reads changes: a synopsis typed changes none of them.
  const { tags: laterTags, elements: laterElements } = laterProduction;
  const marks = useSteadyList(laterProduction.sceneBreakdowns, (b) => [b.flags, b.dismissedFlags, b.reviewed]);
  // The whole script's tag suggestions come once the first frame is shown, or at once for their own view;
  // until then the sheet has its scene's alone.
  const whole = useShownAndIdle() || view === "suggest";
  /* eslint-disable react-hooks/exhaustive-deps */
  const tagSuggestions = useMemo(
    () => (whole ? scriptTagSuggestions(laterDoc, laterScenes, laterProduction) : null),
    [whole, laterDoc, laterScenes, laterTags, laterElements],
  );
  const review = useMemo(() => scriptReview(laterDoc, laterProduction), [laterDoc, laterTags, marks]);
  /* eslint-enable react-hooks/exhaustive-deps */
  const rewritten = useMemo(() => new Set(review.changedScenes), [review]);
  const attention = review.changedScenes.length + review.lostTags.length + review.orphanTags.length;
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const categories = useMemo(() => categoryIndex(production), [production.categories]);
  // Cast numbers read the tags, the elements and the category order alone.
  const { tags, elements, categories: stored } = production;
  const numbers = useMemo(
    () => keptCastNumbers({ ...emptyProduction(), tags, elements, ...(stored ? { categories: stored } : {}) }, scenes),
    [tags, elements, stored, scenes],
  );
  const tagCounts = useMemo(() => {
    const counts = new Map<string, number>();
    for (const t of production.tags) counts.set(t.sceneId, (counts.get(t.sceneId) ?? 0) + 1);
    return counts;
  }, [production.tags]);
  // The scene list reads each scene's status alone: a synopsis typed leaves it as it is.
  const steadyStatuses = useSteadyList(production.sceneBreakdowns, (b) => [b.status]);
  const statuses = useMemo(() => new Map(steadyStatuses.map((b) => [b.sceneId, b.status])), [steadyStatuses]);
  const sceneCommercial = getFormat(doc.format)?.kind === "av";

  const index = Math.max(0, scenes.findIndex((s) => s.id === pickedId));
  const scene = scenes[index] as SceneSummary | undefined;
  const sceneId = scene?.id;
  // A scene's suggestions are the script's for that scene: each scene is worked out on its own.
  const laterScene = useMemo(() => laterScenes.filter((s) => s.id === sceneId), [laterScenes, sceneId]);
  /* eslint-disable react-hooks/exhaustive-deps */
  const sceneTagSuggestions = useMemo(
    () => (tagSuggestions ? tagSuggestions.filter((t) => t.sceneId === sceneId) : suggestTags(laterDoc, laterScene, laterProduction)),
    [tagSuggestions, sceneId, laterDoc, laterScene, laterTags, laterElements],
  );
  const sceneFlagSuggestions = useMemo(
    () => suggestFlags(laterDoc, laterScene, laterProduction),
    [laterDoc, laterScene, laterTags, laterElements, marks],
  );
  /* eslint-enable react-hooks/exhaustive-deps */

  if (!scene)
    return (
      <section className="breakdown empty-board" aria-label="Breakdown">
        <h2>Breakdown</h2>
        <p className="hint">
          Breakdowns are made scene by scene (or shot by shot in a commercial). Add a scene heading or a shot to the script
          to start.
        </p>
      </section>
    );

  const done = scenes.filter((s) => statuses.get(s.id) === "done").length;
  return (
    <section className="breakdown" aria-label="Breakdown">
      <div className="board-bar">
        <h2>Breakdown</h2>
        <span className="board-count">
          {done} of {scenes.length} scenes done
        </span>
        <span className="board-bar-gap" />
        <div className="view-switch" role="group" aria-label="Breakdown view">
          <button type="button" aria-pressed={view === "sheet"} onClick={() => setView("sheet")}>
            Sheets
          </button>
          <button type="button" aria-pressed={view === "elements"} onClick={() => setView("elements")}>
            Elements
          </button>
          <button type="button" aria-pressed={view === "suggest"} onClick={() => setView("suggest")}>
            Suggestions{tagSuggestions && tagSuggestions.length > 0 && ` ${tagSuggestions.length}`}
          </button>
          <button
            type="button"
            className={attention > 0 ? "attention" : undefined}
            aria-pressed={view === "reports"}
            onClick={() => setView("reports")}
          >
            Reports{attention > 0 && ` ${attention}`}
          </button>
          <button type="button" aria-pressed={view === "categories"} onClick={() => setView("categories")}>
            Categories
          </button>
        </div>
      </div>
      {view === "reports" ? (
        <BreakdownReports
          production={production}
          scenes={scenes}
          doc={doc}
          projectTitle={projectTitle}
          categories={categories}
          review={review}
          commercial={getFormat(doc.format)?.kind === "av"}
          onProduction={onProduction}
          onOpenScene={(id) => {
            setPickedId(id);
            setView("sheet");
          }}
        />
      ) : view === "categories" ? (
        <CategoryEditor production={production} categories={categories} onProduction={onProduction} />
      ) : view === "elements" ? (
        <ElementCatalog production={production} scenes={scenes} categories={categories} onProduction={onProduction} />
      ) : view === "suggest" ? (
        <TagSuggestions suggestions={tagSuggestions ?? []} scenes={scenes} categories={categories} onProduction={onProduction} />
      ) : (
        <div className="board-columns sheets-columns breakdown-columns">
          <SceneList scenes={scenes} current={scene.id} statuses={statuses} rewritten={rewritten} tagCounts={tagCounts} onPick={setPickedId} />
          <BreakdownSheet
            key={scene.id}
            scene={scene}
            index={index}
            scenes={scenes}
            production={production}
            onProduction={onProduction}
            doc={doc}
            projectTitle={projectTitle}
            categories={categories}
            rewritten={rewritten.has(scene.id)}
            commercial={sceneCommercial}
            castNumbers={numbers}
            tagSuggestions={sceneTagSuggestions}
            flagSuggestions={sceneFlagSuggestions}
          />
        </div>
      )}
    </section>
  );
}

/** Scenes drawn before their places are known: about a screenful. */
const firstDrawn = 40;
/** Stand-ins put in a go once the first scenes are shown. */
const standInsPerGo = 300;

/** The scenes to pick from, each with its status, whether it was rewritten and its count of tags. */
const SceneList = memo(function SceneList({
  scenes,
  current,
  statuses,
  rewritten,
  tagCounts,
  onPick,
}: {
  scenes: readonly SceneSummary[];
  current: string;
  statuses: ReadonlyMap<string, SceneBreakdown["status"]>;
  rewritten: ReadonlySet<string>;
  tagCounts: ReadonlyMap<string, number>;
  onPick: (sceneId: string) => void;
}) {
  // Only the scenes near the window are drawn, and the current one and the one holding focus.
  const list = useRef<HTMLUListElement>(null);
  const keyOf = useCallback((i: number) => scenes[i]?.id ?? "", [scenes]);
  // The first screenful comes at once, and every scene up to the current one; the others' stand-ins in goes after it.
  const reach = Math.max(useDrawnCount(scenes.length, firstDrawn, standInsPerGo), scenes.findIndex((s) => s.id === current) + 1);
  const shown = reach < scenes.length ? scenes.slice(0, reach) : scenes;
  const span = useDrawnSpan(list, shown.length, firstDrawn, keyOf);
  const { held, handlers } = useHeldItems("scene");
  return (
    <nav className="day-list" aria-label="Scenes">
      <ul ref={list} {...handlers}>
        {shown.map((s, i) => (
          <SceneItem
            key={s.id}
            id={s.id}
            label={sceneLabel(s, i)}
            status={statuses.get(s.id)}
            rewritten={rewritten.has(s.id)}
            tags={tagCounts.get(s.id) ?? 0}
            current={s.id === current}
            drawn={(i >= span.from && i < span.to) || s.id === current || held(s.id)}
            height={span.heights.get(s.id)}
            onPick={onPick}
          />
        ))}
      </ul>
    </nav>
  );
});

/**
 * One scene of the list. Off the window it is a stand-in of its height, the same button holding its
 * words out of sight, so Tab, find in page and a screen reader reach it; focus draws it in place.
 */
const SceneItem = memo(function SceneItem(p: {
  id: string;
  label: string;
  status: SceneBreakdown["status"] | undefined;
  rewritten: boolean;
  tags: number;
  current: boolean;
  drawn: boolean;
  height: number | undefined;
  onPick: (sceneId: string) => void;
}) {
  const said = p.status === "done" || p.status === "doing" ? statusLabels[p.status] : statusLabels.none;
  const button = { type: "button" as const, "aria-current": p.current ? ("true" as const) : undefined, onClick: () => p.onPick(p.id) };
  if (!p.drawn)
    return (
      <li data-scene={p.id} data-stub="1" className="scene-stub" style={p.height ? { height: p.height } : undefined}>
        <button {...button}>{`${said} ${p.label}${p.rewritten ? " ●" : ""} ${p.tags}`}</button>
      </li>
    );
  return (
    <li data-scene={p.id}>
      <button {...button}>
        <span className={`status-dot status-${p.status ?? "none"}`} title={said} aria-label={said} />
        <span className="scene-label">{p.label}</span>
        {p.rewritten && <span title="Rewritten since its breakdown was checked">● </span>}
        <span className="day-list-date">{p.tags}</span>
      </button>
    </li>
  );
});
