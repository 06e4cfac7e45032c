// The post-production place: the lists that carry a film from the cut to delivery, one tab each.
import { useState } from "react";
import type { ScriptDocument } from "../../model";
import { dropPostItem, editPostItem, putPostItem, type PostCollection, type PostItems } from "../../production/postLists";
import type { Production } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { AdrList } from "./AdrList";
import { CaptionsTab } from "./CaptionsTab";
import { CreditsEditor } from "./CreditsEditor";
import { FestivalList } from "./FestivalList";
import { Deliverables, EditorialNotes, MusicCues, VfxShots, type PostListProps } from "./PostLists";
import type { ProductionUpdate } from "../shared/productionRecord";
import { ScreenTabs } from "../shared/ScreenTabs";
import { useSteady } from "../shared/useSteady";

export type PostTab = "notes" | "vfx" | "music" | "adr" | "captions" | "credits" | "deliverables" | "festivals";

export const postTabs: readonly { id: PostTab; label: string }[] = [
  { id: "notes", label: "Editorial notes" },
  { id: "vfx", label: "VFX shots" },
  { id: "music", label: "Music cues" },
  { id: "adr", label: "ADR" },
  { id: "captions", label: "Captions" },
  { id: "credits", label: "Credits" },
  { id: "deliverables", label: "Deliverables" },
  { id: "festivals", label: "Festivals" },
];

export interface PostScreenProps {
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
  scenes: readonly SceneSummary[];
  doc: ScriptDocument;
  projectTitle: string;
}

export function PostScreen({ production, onProduction, scenes, doc, projectTitle }: PostScreenProps) {
  const [tab, setTab] = useState<PostTab>("notes");
  // The rows keep the same handlers, so a keystroke draws its own row only.
  const put = useSteady(<K extends PostCollection>(collection: K, item: PostItems[K]) => onProduction((p) => putPostItem(p, collection, item)));
  const edit = useSteady(<K extends PostCollection>(collection: K, id: string, change: Partial<PostItems[K]>) => onProduction((p) => editPostItem(p, collection, id, change)));
  const drop = useSteady((collection: PostCollection, id: string) => onProduction((p) => dropPostItem(p, collection, id)));
  const lists: PostListProps = { production, scenes, projectTitle, put, edit, drop, onProduction };
  return (
    <div className="production-screen wide post-screen">
      <ScreenTabs label="Post" tabs={postTabs} value={tab} onChange={setTab}>
        {tab === "notes" && <EditorialNotes {...lists} />}
        {tab === "vfx" && <VfxShots {...lists} />}
        {tab === "music" && <MusicCues {...lists} />}
        {tab === "adr" && <AdrList production={production} scenes={scenes} doc={doc} projectTitle={projectTitle} onProduction={onProduction} />}
        {tab === "captions" && <CaptionsTab doc={doc} projectTitle={projectTitle} />}
        {tab === "credits" && <CreditsEditor production={production} scenes={scenes} projectTitle={projectTitle} onProduction={onProduction} />}
        {tab === "deliverables" && <Deliverables {...lists} />}
        {tab === "festivals" && <FestivalList production={production} onProduction={onProduction} projectTitle={projectTitle} />}
      </ScreenTabs>
    </div>
  );
}
