// The scene cards beside the page: one card per scene (or shot, in a commercial), the current one
// marked; pressing a card opens its scene. The first screenful of cards, and every card up to the
// current one, come with the page; the others in goes after it. The list opens with its current card
// in view.
import { memo, useLayoutEffect, useRef } from "react";
import { formatEighths } from "../model";
import type { SceneSummary } from "../production/sceneSummary";
import { useDrawnCount } from "../ui/useDrawnCount";

/** Cards drawn with the page: about a screenful. */
const firstDrawn = 24;
/** Cards put in a go once the first are shown. */
const cardsPerGo = 150;

interface Props {
  scenes: readonly SceneSummary[];
  /** A commercial's rows are shots, with their time in place of a length. */
  shots: boolean;
  current: string | null;
  onOpen(id: string): void;
}

/** What a card says, line by line. */
export function sceneCardText(scene: SceneSummary, index: number, shots: boolean) {
  const where = scene.location ?? scene.heading;
  const when = !shots && scene.time !== null ? [scene.setting === "UNKNOWN" ? null : scene.setting, scene.time].filter((p) => p !== null).join(" · ") : null;
  return {
    title: `${shots ? "Shot" : "Scene"} ${scene.number ?? index + 1}`,
    length: shots ? (scene.time ?? "") : formatEighths(scene.eighths),
    where,
    when,
  };
}

export const SceneCards = memo(function SceneCards({ scenes, shots, current, onOpen }: Props) {
  const name = shots ? "Shots" : "Scenes";
  const goes = useDrawnCount(scenes.length, firstDrawn, cardsPerGo);
  const reach = current === null || goes >= scenes.length ? goes : Math.max(goes, scenes.findIndex((s) => s.id === current) + 1);
  const drawn = reach < scenes.length ? scenes.slice(0, reach) : scenes;
  const list = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    const aside = list.current;
    const card = aside?.querySelector<HTMLElement>('[aria-current="true"]');
    if (!aside || !card) return;
    // the list's own scroll only: the work area beside it stays where it is
    const box = aside.getBoundingClientRect();
    const at = card.getBoundingClientRect();
    if (at.top < box.top || at.bottom > box.bottom) aside.scrollTop += (at.top + at.bottom) / 2 - (box.top + box.bottom) / 2;
  }, []);
  return (
    <aside className="scene-cards" aria-label={name} ref={list}>
      <h2>{name}</h2>
      {scenes.length === 0 ? (
        <p className="soft">Scenes show here as you write scene headings.</p>
      ) : (
        <ol className="scene-card-list">
          {drawn.map((scene, i) => {
            const t = sceneCardText(scene, i, shots);
            return (
              <li key={scene.id}>
                <button type="button" className="scene-card" aria-current={scene.id === current ? "true" : undefined} onClick={() => onOpen(scene.id)}>
                  <span className="scene-card-top">
                    <span className="scene-card-title">{t.title}</span>
                    <span className="scene-card-length">{t.length}</span>
                  </span>
                  <span className="scene-card-where">{t.where}</span>
                  {t.when !== null && t.when !== "" && <span className="scene-card-when">{t.when}</span>}
                </button>
              </li>
            );
          })}
        </ol>
      )}
    </aside>
  );
});
