// What a picked scene needs: its day, length, shots, speaking cast and tags, and a way to the script.
import { memo } from "react";
import { categoryLabel, sceneTagsByCategory } from "../../production/breakdown";
import type { Production } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { pages, sceneNumber } from "../shared/productionRecord";

export const StripDetails = memo(function StripDetails({
  scene,
  index,
  dayLabel,
  production,
  onOpenScene,
}: {
  scene: SceneSummary;
  index: number;
  dayLabel: string | null;
  production: Production;
  onOpenScene: (sceneId: string) => void;
}) {
  const shots = production.shots.filter((s) => s.sceneId === scene.id).length;
  const speaking = new Set(scene.speaking.map((n) => n.toUpperCase()));
  const tags = sceneTagsByCategory(production.tags, scene.id, production).flatMap((g) =>
    g.tags.filter((t) => !(g.category === "cast" && speaking.has(t.name.toUpperCase()))),
  );
  return (
    <div className="strip-details">
      <h3>
        Scene {sceneNumber(scene, index)}
        {dayLabel ? ` · ${dayLabel}` : " · not scheduled"}
      </h3>
      <p className="strip-details-heading">{scene.heading}</p>
      <p className="strip-details-facts">
        {pages(scene.eighths)} {scene.eighths > 8 ? "pages" : "page"}
        {` · page ${scene.page}`}
        {shots > 0 && ` · ${shots} ${shots === 1 ? "shot" : "shots"} planned`}
      </p>
      <h4>Needs</h4>
      {scene.speaking.length === 0 && tags.length === 0 ? (
        <p className="hint">Nothing tagged yet. Select words in the script and tag them.</p>
      ) : (
        <ul className="needs">
          {scene.speaking.length > 0 && <li className="pill pill-cast">{scene.speaking.join(", ")}</li>}
          {tags.map((t) => (
            <li key={t.id} className={`pill pill-${t.category}`}>
              {categoryLabel(production, t.category)} · {t.name}
            </li>
          ))}
        </ul>
      )}
      <button type="button" onClick={() => onOpenScene(scene.id)}>
        Open in the script
      </button>
    </div>
  );
});
