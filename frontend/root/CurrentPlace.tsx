// The place shown in the workspace: the script (or the spot editor), the outline, the dialogue
// pass, the pages, and the production places reading their parts from the project store. The
// script's code comes with the page; the other places' code loads after the first frame (laterCode.tsx).
import { memo, useCallback, useEffect } from "react";
import { getFormat, type Pagination, type ScriptDocument } from "../model";
import type { CaretPosition } from "../app/editorCommand";
import { downloadFile } from "../app/download";
import { placeTitles, productionPlaces, type PlaceId } from "../app/places";
import type { ProjectStore } from "../app/projectStore";
import type { ToastSpec } from "../ui/Toast";
import { PlaceBoundary } from "../ui/PlaceBoundary";
import { ScriptEditor, type ScriptEditorProps } from "../editor/ScriptEditor";
import { SpotEditor } from "../writer/SpotEditor";
import { displayName } from "../writer/writerTools";
import { fetchLater, laterComponent } from "./laterCode";
import type { ProductionSection } from "../production-ui/ProductionScreen";
import type { SceneSummary } from "../production/sceneSummary";

// The editor re-renders only for its own props, never for the frame around it (a theme change).
const PageEditor = memo(ScriptEditor);

const DialoguePass = laterComponent(() => import("../writer/DialoguePass").then((m) => m.DialoguePass));
const PageView = laterComponent(() => import("../writer/PageView").then((m) => m.PageView));
const OutlineView = laterComponent(() => import("../writer/OutlineView").then((m) => m.OutlineView));
const screens = () => import("../frame/storedScreens");
const StoredProductionScreen = laterComponent(() => screens().then((m) => m.StoredProductionScreen));
const StoredPostScreen = laterComponent(() => screens().then((m) => m.StoredPostScreen));
const StoredBudgetScreen = laterComponent(() => screens().then((m) => m.StoredBudgetScreen));
const laterPlaces = [DialoguePass, PageView, OutlineView, StoredProductionScreen, StoredPostScreen, StoredBudgetScreen];
let fetching = false;

export interface CurrentPlaceProps {
  shown: PlaceId;
  doc: ScriptDocument;
  store: ProjectStore;
  onEdit(next: ScriptDocument): void;
  /** The script editor's road: its typing, already on the page. */
  onTyped(next: ScriptDocument): ScriptDocument;
  /** Everything the script editor takes besides the document and its road. */
  editor: Omit<ScriptEditorProps, "doc" | "onChange"> & { onCaret(caret: CaretPosition | null): void };
  scenes: SceneSummary[];
  pagination: Pagination | null;
  setPlace(place: PlaceId): void;
  openScene(id: string): void;
  setToast(toast: ToastSpec | null): void;
}

export function CurrentPlace(props: CurrentPlaceProps) {
  useEffect(() => {
    if (fetching) return;
    fetching = true;
    fetchLater(laterPlaces);
  }, []);
  return (
    <PlaceBoundary place={props.shown} title={placeTitles[props.shown]}>
      <PlaceBody {...props} />
    </PlaceBoundary>
  );
}

const numbersByBlocks = new WeakMap<ScriptDocument["blocks"], ReadonlyMap<string, string>>();

/** The numbered scene headings' numbers by block id, one map per list of blocks, so drawn pages keep. */
function sceneNumbersOf(doc: ScriptDocument): ReadonlyMap<string, string> {
  const held = numbersByBlocks.get(doc.blocks);
  if (held) return held;
  const numbers = new Map<string, string>();
  for (const b of doc.blocks) if (b.type === "scene_heading" && b.sceneNumber) numbers.set(b.id, b.sceneNumber);
  numbersByBlocks.set(doc.blocks, numbers);
  return numbers;
}

function PlaceBody({ shown, doc, store, onEdit, onTyped, editor, scenes, pagination, setPlace, openScene, setToast }: CurrentPlaceProps) {
  const title = placeTitles[shown];
  const projectTitle = doc.titlePage.title?.trim() || "Untitled";
  // The store tells the editor's own typing once it pauses.
  const newest = useCallback(() => store.get().document, [store]);
  const subscribe = useCallback((listener: () => void) => store.subscribe("document", listener), [store]);
  if (shown === "script" && getFormat(doc.format)?.kind === "av")
    return <SpotEditor doc={doc} onChange={onEdit} issuesByBlock={editor.issuesByBlock} focusId={editor.focusId} onFocused={editor.onFocused} readingBlock={editor.readingBlock} />;
  if (shown === "script") return <PageEditor key={doc.id} doc={doc} onChange={onTyped} newest={newest} subscribe={subscribe} {...editor} />;
  if (shown === "outline") return <OutlineView placeTitle={title} doc={doc} scenes={scenes} onChange={onEdit} onOpenScene={openScene} onDownload={downloadFile} />;
  if (shown === "dialogue") return <DialoguePass placeTitle={title} doc={doc} onChange={onEdit} onOpen={openScene} />;
  if (shown === "pages") return pagination && <PageView placeTitle={title} pagination={pagination} sceneNumbers={sceneNumbersOf(doc)} />;
  if (productionPlaces.includes(shown))
    return (
      <StoredProductionScreen
        placeTitle={title}
        store={store}
        section={shown as ProductionSection}
        onSection={setPlace}
        onOpenScene={openScene}
        onToast={setToast}
        scenes={scenes}
        projectTitle={projectTitle}
        doc={doc}
        who={displayName(doc)}
      />
    );
  if (shown === "post") return <StoredPostScreen placeTitle={title} store={store} scenes={scenes} doc={doc} projectTitle={projectTitle} />;
  if (shown === "budget") return <StoredBudgetScreen placeTitle={title} store={store} scenes={scenes} projectTitle={projectTitle} who={displayName(doc)} />;
  return null;
}
