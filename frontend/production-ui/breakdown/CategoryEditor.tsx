// The breakdown's categories: rename, recolour, reorder, hide, add and remove them.
import { useMemo, useState } from "react";
import { addCategory, breakdownLimits, moveCategory, removeCategory, resetCategories, updateCategory } from "../../production/breakdown";
import type { Production } from "../../production/production";
import type { CategoryIndex } from "./categoryIndex";
import type { ProductionUpdate } from "../shared/productionRecord";

export function CategoryEditor({
  production,
  categories,
  onProduction,
}: {
  production: Production;
  categories: CategoryIndex;
  onProduction: (update: ProductionUpdate) => void;
}) {
  const [color, setColor] = useState("#5C8A8A");
  const [name, setName] = useState("");
  const tagged = useMemo(() => {
    const counts = new Map<string, number>();
    for (const t of production.tags) counts.set(t.category, (counts.get(t.category) ?? 0) + 1);
    return counts;
  }, [production.tags]);
  const list = categories.all;
  const add = () => {
    if (name.trim() === "") return;
    onProduction((p) => addCategory(p, name, color).production);
    setName("");
  };
  return (
    <section className="category-editor" aria-label="Categories">
      <p className="hint">
        Rename, recolor, reorder or hide categories to match how your production works, and add your own. Hidden ones stay on
        any sheet that uses them.
      </p>
      <ul className="category-rows">
        {list.map((c, i) => (
          <li key={c.id} className={c.hidden ? "category-row is-hidden" : "category-row"}>
            <input
              type="color"
              aria-label={`Color for ${c.label}`}
              value={c.color.toLowerCase()}
              onChange={(e) => {
                const value = e.target.value;
                onProduction((p) => updateCategory(p, c.id, { color: value }));
              }}
            />
            <input
              key={c.label}
              className="category-name"
              aria-label={`Name of ${c.label}`}
              defaultValue={c.label}
              maxLength={breakdownLimits.maxCategoryLabel}
              onBlur={(e) => {
                const text = e.target.value.trim();
                // A blank name keeps the label, which shows again.
                e.target.value = text || c.label;
                if (text !== c.label) onProduction((p) => updateCategory(p, c.id, { label: text }));
              }}
              onKeyDown={(e) => {
                if (e.key === "Enter") e.currentTarget.blur();
              }}
            />
            {c.hidden && <span className="hint">Hidden</span>}
            {(tagged.get(c.id) ?? 0) > 0 && <span className="hint">{tagged.get(c.id)} tagged</span>}
            <span className="board-bar-gap" />
            <button
              type="button"
              aria-label={`Move ${c.label} up`}
              disabled={i === 0}
              onClick={() => onProduction((p) => moveCategory(p, c.id, i - 1))}
            >
              ↑
            </button>
            <button
              type="button"
              aria-label={`Move ${c.label} down`}
              disabled={i === list.length - 1}
              onClick={() => onProduction((p) => moveCategory(p, c.id, i + 1))}
            >
              ↓
            </button>
            <label>
              <input
                type="checkbox"
                checked={!c.hidden}
                onChange={(e) => {
                  const hidden = !e.target.checked;
                  onProduction((p) => updateCategory(p, c.id, { hidden }));
                }}
              />{" "}
              Show
            </label>
            {c.custom && (
              <button
                type="button"
                title="Anything tagged with it moves to Miscellaneous"
                aria-label={`Remove ${c.label}`}
                onClick={() => onProduction((p) => removeCategory(p, c.id))}
              >
                Remove
              </button>
            )}
          </li>
        ))}
      </ul>
      <form
        className="category-add"
        onSubmit={(e) => {
          e.preventDefault();
          add();
        }}
      >
        <input type="color" aria-label="Color for the new category" value={color.toLowerCase()} onChange={(e) => setColor(e.target.value)} />
        <input
          aria-label="New category name"
          placeholder="New category, e.g. Drones"
          maxLength={breakdownLimits.maxCategoryLabel}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <button type="submit" disabled={name.trim() === ""}>
          Add category
        </button>
        {production.categories !== undefined && (
          <button type="button" onClick={() => onProduction((p) => resetCategories(p))}>
            Standard names, colors and order
          </button>
        )}
      </form>
    </section>
  );
}
