// The tag road from the script page: the element bar's tag control tags the selected words in the
// newest production, as one undo step that takes back only the tags it added.
import { useCallback, useMemo } from "react";
import { listCategories, type CategoryInfo } from "../../production/breakdown";
import { emptyProduction } from "../../production/production";
import { tagFromScript, tagsAdded, withoutTags, withTags, type ScriptRange } from "../../production/scriptTagging";
import type { ProjectStore } from "../../app/projectStore";
import { useProjectValue } from "../../app/useProjectPart";

export interface TagRoad {
  /** Every category, hidden ones included, as the editor's tag control lists them. */
  categories: readonly CategoryInfo[];
  onTag(range: ScriptRange, category: string, everyMention: boolean): void;
}

/** Tags the range of the newest document; false when nothing was added. */
export function tagFromPage(store: ProjectStore, range: ScriptRange, category: string, everyMention: boolean): boolean {
  const { document, production } = store.get();
  const added = tagsAdded(production, tagFromScript(production, document, range, category, everyMention));
  if (added.length === 0) return false;
  const ids = new Set(added.map((t) => t.id));
  store.commitChange({
    apply: (now) => ({ production: withTags(now.production, added) }),
    revert: (now) => ({ production: withoutTags(now.production, ids) }),
  });
  return true;
}

export function useTagRoad(store: ProjectStore): TagRoad {
  const stored = useProjectValue(store, ["production"], (p) => p.production.categories);
  const categories = useMemo(
    () => listCategories({ ...emptyProduction(), ...(stored ? { categories: stored } : {}) }, { includeHidden: true }),
    [stored],
  );
  const onTag = useCallback((range: ScriptRange, category: string, all: boolean) => void tagFromPage(store, range, category, all), [store]);
  return useMemo(() => ({ categories, onTag }), [categories, onTag]);
}
