// Every distinct thing tagged, once per category: its status, cost, vendor or actor; merged, renamed and opened here.
import { Fragment, useMemo, useState } from "react";
import { mergeElements, renameElement, summarizeElements, upsertElement, type ElementChanges, type ElementSummary } from "../../production/breakdown";
import { elementStatusLabels, elementStatuses, type ElementStatus } from "../../production/enumerations";
import type { Contact, Production } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import type { CategoryIndex } from "./categoryIndex";
import { ElementDetails } from "./ElementDetails";
import { pages, sceneNumber, type ProductionUpdate } from "../shared/productionRecord";


/** Contacts offered as actors: a cast-like role or department, or a character. */
export function offeredActors(contacts: readonly Contact[]): Contact[] {
  const castLike = /cast|actor|actress|talent/i;
  return contacts.filter((c) => castLike.test(c.role) || castLike.test(c.department ?? "") || (c.character ?? "").trim() !== "");
}

const splitAliases = (text: string) =>
  text
    .split(",")
    .map((a) => a.trim())
    .filter((a) => a !== "")
    .slice(0, 20);

export function ElementCatalog({
  production,
  scenes,
  categories,
  onProduction,
}: {
  production: Production;
  scenes: readonly SceneSummary[];
  categories: CategoryIndex;
  onProduction: (update: ProductionUpdate) => void;
}) {
  const [category, setCategory] = useState("cast");
  const [ticked, setTicked] = useState<readonly string[]>([]);
  const [open, setOpen] = useState<string | null>(null);
  const all = useMemo(() => summarizeElements(production, scenes), [production, scenes]);
  const counts = useMemo(() => {
    const m = new Map<string, number>();
    for (const s of all) m.set(s.category, (m.get(s.category) ?? 0) + 1);
    return m;
  }, [all]);
  const rows = useMemo(() => all.filter((s) => s.category === category), [all, category]);
  const actors = useMemo(() => offeredActors(production.contacts), [production.contacts]);
  const position = useMemo(() => new Map(scenes.map((s, i) => [s.id, i])), [scenes]);
  const info = categories.get(category);
  const cast = category === "cast";
  const chips = categories.all.filter((c) => !c.hidden || (counts.get(c.id) ?? 0) > 0);
  const number = (s: SceneSummary) => sceneNumber(s, position.get(s.id) ?? 0);

  const pick = (id: string) => {
    setCategory(id);
    setTicked([]);
    setOpen(null);
  };
  const change = (row: ElementSummary, changes: ElementChanges) =>
    onProduction((p) => upsertElement(p, row.category, row.name, changes));
  const tick = (name: string, on: boolean) => setTicked((t) => (on ? [...t, name] : t.filter((n) => n !== name)));

  return (
    <section className="element-catalog" aria-label="Elements">
      <div className="chip-row" role="group" aria-label="Category">
        {chips.map((c) => (
          <button key={c.id} type="button" className="chip" aria-pressed={c.id === category} onClick={() => pick(c.id)}>
            <span className="tag-swatch" style={{ background: c.color }} /> {c.label} {counts.get(c.id) ?? 0}
          </button>
        ))}
      </div>
      {ticked.length >= 2 && (
        <div className="merge-bar" role="group" aria-label="Merge">
          <span>{ticked.length} selected.</span> <span>Merge into:</span>{" "}
          {ticked.map((name) => (
            <button
              key={name}
              type="button"
              className="chip"
              onClick={() => {
                onProduction((p) => mergeElements(p, category, ticked, name));
                setTicked([]);
              }}
            >
              {name}
            </button>
          ))}
        </div>
      )}
      {rows.length === 0 ? (
        <p className="hint">Nothing in {info.label.toLowerCase()} yet.</p>
      ) : (
        <>
          <p className="hint">
            Tick two or more to merge them into one (the others become aliases). Click a name for its details: aliases, notes,
            pictures, what comes with it, flags, and its category.
          </p>
          <table className="element-table">
            <thead>
              <tr>
                <th />
                {cast && <th>ID</th>}
                <th>{info.label}</th>
                <th>Scenes</th>
                <th>Pages</th>
                <th>Qty</th>
                <th>Status</th>
                <th>Cost</th>
                <th>{cast ? "Actor" : "Vendor"}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => {
                const r = row.record;
                const isOpen = open?.toLowerCase() === row.name.toLowerCase();
                return (
                  <Fragment key={row.name}>
                    <tr>
                      <td>
                        <input
                          type="checkbox"
                          aria-label={`Select ${row.name}`}
                          checked={ticked.includes(row.name)}
                          onChange={(e) => tick(row.name, e.target.checked)}
                        />
                      </td>
                      {cast && (
                        <td>
                          <input
                            key={r?.number ?? ""}
                            className="cast-id"
                            aria-label={`Cast ID for ${row.name}`}
                            maxLength={6}
                            size={4}
                            defaultValue={r?.number ?? ""}
                            placeholder={row.number ?? ""}
                            onBlur={(e) => {
                              const value = e.target.value.trim();
                              e.target.value = value;
                              if (value !== (r?.number ?? "")) change(row, { number: value || undefined });
                            }}
                          />
                        </td>
                      )}
                      <td>
                        <button type="button" className="link-button" aria-expanded={isOpen} onClick={() => setOpen(isOpen ? null : row.name)}>
                          {row.name}
                        </button>
                        {r?.aliases && r.aliases.length > 0 && <span className="hint"> · also {r.aliases.join(", ")}</span>}
                      </td>
                      <td>{row.scenes.length > 0 ? row.scenes.map(number).join(", ") : "–"}</td>
                      <td>{row.scenes.length > 0 ? pages(row.eighths) : "–"}</td>
                      <td>{row.quantity ?? ""}</td>
                      <td>
                        <select
                          aria-label={`Status of ${row.name}`}
                          value={r?.status ?? ""}
                          onChange={(e) => change(row, { status: (e.target.value || undefined) as ElementStatus | undefined })}
                        >
                          <option value="">–</option>
                          {elementStatuses.map((s) => (
                            <option key={s} value={s}>
                              {elementStatusLabels[s]}
                            </option>
                          ))}
                        </select>
                      </td>
                      <td>
                        <input
                          key={r?.cost ?? ""}
                          type="number"
                          min={0}
                          step="any"
                          size={8}
                          aria-label={`Cost of ${row.name}`}
                          defaultValue={r?.cost ?? ""}
                          onBlur={(e) => {
                            const text = e.target.value.trim();
                            const cost = text === "" ? undefined : Number(text);
                            // What cannot be a cost leaves the stored one showing.
                            if (cost !== undefined && !(Number.isFinite(cost) && cost >= 0)) return void (e.target.value = String(r?.cost ?? ""));
                            if (cost !== r?.cost) change(row, { cost });
                          }}
                        />
                      </td>
                      <td>
                        {cast ? (
                          <select
                            aria-label={`Actor for ${row.name}`}
                            value={r?.contactId ?? ""}
                            onChange={(e) => change(row, { contactId: e.target.value || undefined })}
                          >
                            <option value="">Not cast</option>
                            {actors.map((c) => (
                              <option key={c.id} value={c.id}>
                                {c.name}
                              </option>
                            ))}
                          </select>
                        ) : (
                          <input
                            key={r?.vendor ?? ""}
                            aria-label={`Vendor for ${row.name}`}
                            maxLength={120}
                            defaultValue={r?.vendor ?? ""}
                            onBlur={(e) => {
                              const vendor = e.target.value.trim();
                              e.target.value = vendor;
                              if (vendor !== (r?.vendor ?? "")) change(row, { vendor: vendor || undefined });
                            }}
                          />
                        )}
                      </td>
                    </tr>
                    {isOpen && (
                      <tr className="element-open">
                        <td colSpan={cast ? 9 : 8}>
                          <div className="element-fields">
                            <label>
                              Name
                              <input
                                key={row.name}
                                maxLength={120}
                                defaultValue={row.name}
                                onBlur={(e) => {
                                  const name = e.target.value.trim();
                                  // A blank name, or one that differs only in case, leaves the name as it is, and showing.
                                  if (name === "" || name.toLowerCase() === row.name.toLowerCase()) return void (e.target.value = row.name);
                                  onProduction((p) => renameElement(p, row.category, row.name, name));
                                  setOpen(name);
                                }}
                              />
                            </label>
                            <label>
                              Also called (used to find it in the script)
                              <input
                                key={(r?.aliases ?? []).join(", ")}
                                placeholder="the gun, Colt"
                                defaultValue={(r?.aliases ?? []).join(", ")}
                                onBlur={(e) => {
                                  const aliases = splitAliases(e.target.value);
                                  e.target.value = aliases.join(", ");
                                  change(row, { aliases });
                                }}
                              />
                            </label>
                            <label>
                              Description
                              <textarea
                                key={r?.description ?? ""}
                                maxLength={500}
                                defaultValue={r?.description ?? ""}
                                onBlur={(e) => change(row, { description: e.target.value })}
                              />
                            </label>
                            <label>
                              Notes
                              <textarea
                                key={r?.notes ?? ""}
                                maxLength={1000}
                                defaultValue={r?.notes ?? ""}
                                onBlur={(e) => change(row, { notes: e.target.value })}
                              />
                            </label>
                          </div>
                          <ElementDetails
                            row={row}
                            production={production}
                            categories={categories}
                            onProduction={onProduction}
                            onMoved={() => setOpen(null)}
                          />
                          <p className="hint">
                            {row.scenes.length === 0
                              ? "none yet"
                              : `In ${row.scenes.length} ${row.scenes.length === 1 ? "scene" : "scenes"}: ${row.scenes
                                  .map((s) => `${number(s)} ${s.heading}`)
                                  .join(" · ")}`}
                          </p>
                        </td>
                      </tr>
                    )}
                  </Fragment>
                );
              })}
            </tbody>
          </table>
        </>
      )}
    </section>
  );
}
