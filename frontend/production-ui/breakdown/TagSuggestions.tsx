// Every tag the script suggests, scene by scene: added one by one or all at once, a category changed
// before adding when the guess is wrong, or skipped until the view is left.
import { useState } from "react";
import type { Production } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { addSuggestedTags, type TagSuggestion } from "../../production/suggestions";
import type { CategoryIndex } from "./categoryIndex";
import { sceneLabel, type ProductionUpdate } from "../shared/productionRecord";

const reasons = { known: "Tagged elsewhere", caps: "In capitals", speaking: "Speaks here" } as const;
const keyOf = (s: TagSuggestion) => `${s.sceneId}\u0000${s.category}\u0000${s.name}`;

export function TagSuggestions({
  suggestions,
  scenes,
  categories,
  onProduction,
}: {
  suggestions: readonly TagSuggestion[];
  scenes: readonly SceneSummary[];
  categories: CategoryIndex;
  onProduction: (update: ProductionUpdate) => void;
}) {
  const [skipped, setSkipped] = useState<ReadonlySet<string>>(new Set());
  const [chosen, setChosen] = useState<ReadonlyMap<string, string>>(new Map());
  const shown = suggestions.filter((s) => !skipped.has(keyOf(s)));
  const withChoice = (s: TagSuggestion): TagSuggestion => ({ ...s, category: chosen.get(keyOf(s)) ?? s.category });
  const add = (list: readonly TagSuggestion[]) => {
    const accepted = list.map(withChoice);
    onProduction((p: Production) => addSuggestedTags(p, accepted));
    // A suggestion added under another category would still be suggested under its guessed one.
    setSkipped((k) => new Set([...k, ...list.map(keyOf)]));
  };
  if (shown.length === 0)
    return <p className="hint">Nothing to suggest. Everything in capitals, every known element and every speaking part is tagged.</p>;
  const byScene = new Map<string, TagSuggestion[]>();
  for (const s of shown) byScene.set(s.sceneId, [...(byScene.get(s.sceneId) ?? []), s]);
  return (
    <div className="tag-suggestions sheet-main">
      <p>
        {shown.length} {shown.length === 1 ? "suggestion" : "suggestions"} across the script.{" "}
        <button type="button" className="primary" onClick={() => add(shown)}>
          Add them all
        </button>{" "}
        or pick below. Change a category before adding if the guess is wrong.
      </p>
      {scenes.map((scene, i) => {
        const list = byScene.get(scene.id);
        if (!list) return null;
        return (
          <section key={scene.id} aria-label={sceneLabel(scene, i)}>
            <h3>{sceneLabel(scene, i)}</h3>
            <ul>
              {list.map((s) => {
                const key = keyOf(s);
                const category = chosen.get(key) ?? s.category;
                return (
                  <li key={key}>
                    <span className="category-swatch" style={{ background: categories.get(category).color }} aria-hidden="true" />
                    <span className="tag-name">{s.name}</span>
                    <span className="hint">{reasons[s.why]}</span>
                    <select
                      aria-label={`Category for ${s.name}`}
                      value={category}
                      onChange={(e) => setChosen((m) => new Map(m).set(key, e.target.value))}
                    >
                      {categories.shown.map((c) => (
                        <option key={c.id} value={c.id}>
                          {c.label}
                        </option>
                      ))}
                    </select>
                    <button type="button" onClick={() => add([s])}>
                      Add
                    </button>
                    <button type="button" onClick={() => setSkipped((k) => new Set(k).add(key))}>
                      Skip
                    </button>
                  </li>
                );
              })}
            </ul>
          </section>
        );
      })}
    </div>
  );
}
