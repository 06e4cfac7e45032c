// An open element's category, hold rule, what comes with it and the flags it brings to every scene.
import { useId, useMemo, useRef, useState } from "react";
import { sendNotice } from "../../app/notices";
import { elementLinks, findElement, linkElement, moveElement, unlinkElement, upsertElement, type ElementSummary } from "../../production/breakdown";
import { sceneFlagIds, sceneFlagLabels, type SceneFlagId } from "../../production/enumerations";
import type { Picture, Production } from "../../production/production";
import { downscalePictures } from "../shared/pictures";
import type { CategoryIndex } from "./categoryIndex";
import type { ProductionUpdate } from "../shared/productionRecord";

/** A typed hold length: rounded, 1..99, or nothing when blank or unreadable. */
export function dropAfterDays(text: string): number | undefined {
  if (text.trim() === "") return undefined;
  const n = Math.round(Number(text));
  return Number.isFinite(n) ? Math.min(99, Math.max(1, n)) : undefined;
}

const maxPictures = 12;

/** An element picture's id: "img_", the time in base 36 and 4 random base-36 characters. */
const pictureId = () => `img_${Date.now().toString(36)}${Math.floor(Math.random() * 36 ** 4).toString(36).padStart(4, "0")}`;

export function ElementDetails({
  row,
  production,
  categories,
  onProduction,
  onMoved,
}: {
  row: ElementSummary;
  production: Production;
  categories: CategoryIndex;
  onProduction: (update: ProductionUpdate) => void;
  onMoved: () => void;
}) {
  const own = { category: row.category, name: row.name };
  const [linkCategory, setLinkCategory] = useState(row.category === "cast" ? "wardrobe" : "props");
  const [linkName, setLinkName] = useState("");
  const listId = useId();
  const links = useMemo(() => elementLinks(production, row.category, row.name), [production, row.category, row.name]);
  const offered = useMemo(() => {
    const names = new Map<string, string>();
    for (const t of production.tags) if (t.category === linkCategory) names.set(t.name.toLowerCase(), t.name);
    for (const e of production.elements) if (e.category === linkCategory) names.set(e.name.toLowerCase(), e.name);
    return [...names.values()].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  }, [production.tags, production.elements, linkCategory]);
  const [adding, setAdding] = useState(false);
  const pick = useRef<HTMLInputElement>(null);
  const images = row.record?.images ?? [];
  const addPictures = async (files: File[]) => {
    const chosen = files.slice(0, Math.max(0, maxPictures - images.length));
    if (chosen.length === 0) return;
    setAdding(true);
    try {
      const { pictures, notice } = await downscalePictures(chosen);
      if (notice) sendNotice(notice);
      if (pictures.length === 0) return;
      const made: Picture[] = pictures.map((src) => ({ id: pictureId(), src }));
      onProduction((p) => {
        const now = findElement(p, row.category, row.name)?.images ?? images;
        return upsertElement(p, row.category, row.name, { images: [...now, ...made].slice(0, maxPictures) });
      });
    } finally {
      setAdding(false);
    }
  };
  const removePicture = (id: string) =>
    onProduction((p) => {
      const now = findElement(p, row.category, row.name)?.images ?? [];
      const left = now.filter((i) => i.id !== id);
      return upsertElement(p, row.category, row.name, { images: left.length > 0 ? left : undefined });
    });
  const flags = row.record?.flags ?? [];
  const toggleFlag = (id: SceneFlagId, on: boolean) =>
    onProduction((p) => {
      const now = findElement(p, row.category, row.name)?.flags ?? [];
      const next = sceneFlagIds.filter((f) => (f === id ? on : now.includes(f)));
      return upsertElement(p, row.category, row.name, { flags: next.length > 0 ? next : undefined });
    });
  const link = () => {
    if (linkName.trim() === "") return;
    const linked = { category: linkCategory, name: linkName };
    onProduction((p) => linkElement(p, own, linked));
    setLinkName("");
  };

  return (
    <div className="element-details">
      <label>
        Category{" "}
        <select
          value={row.category}
          onChange={(e) => {
            const target = e.target.value;
            onProduction((p) => moveElement(p, row.category, row.name, target));
            onMoved();
          }}
        >
          {categories.all.map((c) => (
            <option key={c.id} value={c.id}>
              {c.label}
            </option>
          ))}
        </select>
      </label>
      {row.category === "cast" && (
        <label>
          Drop and pick up after{" "}
          <input
            key={row.record?.dropAfter ?? ""}
            type="number"
            min={1}
            max={99}
            step={1}
            placeholder="–"
            size={3}
            defaultValue={row.record?.dropAfter ?? ""}
            onBlur={(e) => {
              const days = dropAfterDays(e.target.value);
              e.target.value = days === undefined ? "" : String(days);
              if (days !== row.record?.dropAfter) onProduction((p) => upsertElement(p, row.category, row.name, { dropAfter: days }));
            }}
          />{" "}
          idle days (blank: always hold)
        </label>
      )}
      <fieldset className="element-links">
        <legend>Comes with</legend>
        <p className="hint">Tagged automatically wherever {row.name} is: a costume, a wig, a signature prop.</p>
        <ul>
          {links.to.map((l) => {
            const c = categories.get(l.category);
            return (
              <li key={`${l.category}\n${l.name}`}>
                <span className="tag-swatch" style={{ background: c.color }} /> {l.name} · {c.label}{" "}
                <button type="button" aria-label={`Unlink ${l.name}`} onClick={() => onProduction((p) => unlinkElement(p, own, l))}>
                  Unlink
                </button>
              </li>
            );
          })}
          {links.from.map((l) => (
            <li key={`from\n${l.category}\n${l.name}`} className="hint">
              Comes with {l.name} ({categories.get(l.category).label})
            </li>
          ))}
        </ul>
        <div className="link-form">
          <select aria-label="Category of the linked element" value={linkCategory} onChange={(e) => setLinkCategory(e.target.value)}>
            {categories.shown.map((c) => (
              <option key={c.id} value={c.id}>
                {c.label}
              </option>
            ))}
          </select>
          <input
            aria-label="Name of the linked element"
            placeholder="e.g. Work jacket"
            maxLength={120}
            list={listId}
            value={linkName}
            onChange={(e) => setLinkName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") link();
            }}
          />
          <datalist id={listId}>
            {offered.map((n) => (
              <option key={n} value={n} />
            ))}
          </datalist>
          <button type="button" disabled={linkName.trim() === ""} onClick={link}>
            Link
          </button>
        </div>
      </fieldset>
      <fieldset className="element-pictures">
        <legend>Pictures</legend>
        <ul>
          {images.map((img, i) => (
            <li key={img.id}>
              <img src={img.src} alt={img.caption ?? `Picture ${i + 1} of ${row.name}`} />
              <button type="button" aria-label="Remove picture" title="Remove picture" onClick={() => removePicture(img.id)}>
                ×
              </button>
            </li>
          ))}
        </ul>
        {images.length < maxPictures && (
          <>
            <button type="button" disabled={adding} onClick={() => pick.current?.click()}>
              {adding ? "Adding…" : "+ Add"}
            </button>
            <input
              ref={pick}
              type="file"
              hidden
              multiple
              aria-label={`Pictures of ${row.name}`}
              accept="image/png,image/jpeg,image/webp,image/heic,image/heif,.heic,.heif"
              onChange={(e) => {
                const files = [...(e.target.files ?? [])];
                e.target.value = "";
                void addPictures(files);
              }}
            />
          </>
        )}
      </fieldset>
      <fieldset className="element-flags">
        <legend>Flags for every scene it's in:</legend>
        {sceneFlagIds.map((id) => (
          <label key={id}>
            <input type="checkbox" checked={flags.includes(id)} onChange={(e) => toggleFlag(id, e.target.checked)} /> {sceneFlagLabels[id]}
          </label>
        ))}
      </fieldset>
    </div>
  );
}
