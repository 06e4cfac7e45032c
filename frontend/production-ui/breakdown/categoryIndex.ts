// The breakdown's categories by id, read by every breakdown panel.
import { listCategories, type CategoryInfo } from "../../production/breakdown";
import type { Production } from "../../production/production";

/** Categories by id, hidden ones included; an unknown id reads as a custom category. */
export function categoryIndex(production: Production) {
  const all = listCategories(production, { includeHidden: true });
  const byId = new Map(all.map((c) => [c.id, c]));
  return {
    all,
    shown: all.filter((c) => !c.hidden),
    get: (id: string): CategoryInfo =>
      byId.get(id) ?? { id, label: id.replace(/^custom:/, ""), color: "#78909C", hidden: false, custom: true },
  };
}
export type CategoryIndex = ReturnType<typeof categoryIndex>;
