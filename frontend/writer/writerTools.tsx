// The writer's tools as the application hosts them: rename, margin notes, the new-draft review
// and the draft comparison, with their state, toasts and notices.
import { useCallback, useMemo, useRef, useState, type ReactNode } from "react";
import { DocumentError, type ScriptDocument } from "../model";
import { keyHint } from "../editor/elementLabels";
import type { NoteRange } from "../editor/ScriptEditor";
import type { ImportResult, PdfReader } from "../formats/importScript";
import type { Production } from "../production/production";
import { CompareDrafts } from "./CompareDrafts";
import { cueNames, renameCharacter } from "../script-logic/dialogueTools";
import { NewDraftReview } from "./NewDraftReview";
import { replaceDraft, type DraftReplacement } from "./newDraft";
import { addComment, editComment, removeComment, replyToComment, resolveComment } from "../script-logic/notes";
import { NotesPanel, type NoteActions } from "./NotesPanel";
import { RenameCharacterDialog } from "./RenameCharacterDialog";
import type { ToastSpec } from "../ui/Toast";
import { storedCoWriterName } from "../app/coWriterName";
import { extractPdfText } from "../app/extractPdfText";
import { OpenFailure, checkOpenSize, isProjectFileName, readScriptCancellably } from "../app/openFile";
import { ProjectFileError, readProjectFileDocument } from "../app/projectFile";
import type { OpenPanel } from "../app/openPanel";
import type { MenuHandlers } from "../app/appMenus";

export interface PendingDraft {
  name: string;
  sync: DraftReplacement;
  plain: ScriptDocument;
  message: string;
}

export interface CompareRequest {
  doc: ScriptDocument;
  name: string;
  after?: { doc: ScriptDocument; name: string };
}

export interface WriterToolsHost {
  doc: ScriptDocument;
  current(): ScriptDocument;
  production(): Production;
  commit(next: ScriptDocument, key?: string | null): void;
  editorRoad(next: ScriptDocument): void;
  setToast(toast: ToastSpec | null): void;
  setNotice(notice: string | null): void;
  undo(): void;
  openScene(headingId: string): void;
  /** Takes a new draft with the production that goes with it, as one undo step, and shows the script. */
  keepDraft(doc: ScriptDocument, production: Production): void;
  /** Shows the script place. */
  showScript(): void;
  /** The one open panel of the window. */
  panel: OpenPanel;
  /** Shows the notes where the window holds them apart from their own panel (the inspector's tab). */
  showNotesTab(): void;
  /** Leaves focus mode and the checks panel and shows the script, for a note being started. */
  showScriptForNote(): void;
}

/** The name used for notes: the co-writer name, else the first author, else "Co-writer". */
export function displayName(doc: ScriptDocument, stored: string = storedCoWriterName()): string {
  return stored.trim() || doc.titlePage.authors?.[0]?.trim() || "Co-writer";
}

/** True when the production holds planning that a new draft must not strand (contacts don't count). */
export const hasPlanning = (p: Production): boolean =>
  p.tags.length > 0 || p.sceneBreakdowns.length > 0 || p.shots.length > 0 || p.schedules.length > 0;

const readFailure = (name: string, error: unknown): string => {
  if (error instanceof OpenFailure) return error.message;
  const known =
    error instanceof DocumentError || error instanceof ProjectFileError || (error instanceof Error && (error.name === "ImportError" || error.name === "FdxError"));
  return known ? `Could not read ${name}: ${(error as Error).message}` : `Could not read ${name}. If it's a script, try exporting it as PDF, Final Draft or Word.`;
};

/**
 * The document of a file to compare with: a project file's script, or any script Open reads, PDFs
 * too, while the toast says it is being read (with the scanned pages' progress and Cancel, as Open
 * shows them); null when the writer cancelled.
 */
export async function readComparedFile(
  file: File,
  current: ScriptDocument,
  show: (toast: ToastSpec | null) => void,
  readPdf: PdfReader = extractPdfText,
): Promise<ScriptDocument | null> {
  checkOpenSize(file);
  if (isProjectFileName(file.name)) return readProjectFileDocument(await file.text());
  return (await readScriptCancellably(file, current, readPdf, show))?.doc ?? null;
}

export function useWriterTools(host: WriterToolsHost) {
  const renaming = host.panel.name === "rename";
  const [notesOpen, setNotesOpen] = useState(false);
  const [draft, setDraft] = useState<NoteRange | null>(null);
  // The words typed in the draft, so a composer shown anew (another tab, place or column) starts
  // from them, and a draft cancelled with words in it can be brought back from the toast.
  const draftText = useRef("");
  const setDraftText = (text: string) => void (draftText.current = text);
  const [active, setActive] = useState<string | null>(null);
  const [compare, setCompare] = useState<CompareRequest | null>(null);
  const [pending, setPending] = useState<PendingDraft | null>(null);
  const { doc } = host;
  const me = displayName(doc);

  const rename = useCallback(
    (from: string, to: string) => {
      host.panel.close();
      try {
        const result = renameCharacter(host.current(), from, to);
        if (result.changed === 0) {
          host.setToast({ message: `${from} wasn't found.` });
          return;
        }
        host.editorRoad(result.doc);
        const n = result.changed;
        host.setToast({ message: `Renamed ${from} to ${to.trim().toUpperCase()} in ${n} ${n === 1 ? "place" : "places"}.`, undo: host.undo });
      } catch (error) {
        host.setNotice(error instanceof Error ? error.message : String(error));
      }
    },
    [host],
  );

  const act = useMemo<NoteActions>(() => {
    const record = (next: ScriptDocument) => host.commit(next, null);
    return {
      add(text) {
        if (!draft) return;
        const made = addComment(host.current(), draft, me, text);
        setDraft(null);
        setDraftText("");
        if (made.id === "") return;
        record(made.doc);
        setActive(made.id);
      },
      typed: setDraftText,
      cancelDraft(text) {
        setDraft(null);
        setDraftText("");
        if (!draft || text.trim() === "") return;
        const range = draft;
        host.setToast({
          message: "Note not saved.",
          undo: () => {
            setDraftText(text);
            setDraft(range);
            setActive(null);
            setNotesOpen(true);
            host.showNotesTab();
          },
        });
      },
      reply: (id, text) => record(replyToComment(host.current(), id, me, text)),
      edit: (id, text, replyId) => record(editComment(host.current(), id, text, replyId)),
      resolve: (id, resolved) => record(resolveComment(host.current(), id, resolved, me)),
      remove(id, replyId) {
        const before = host.current();
        const next = removeComment(before, id, replyId);
        if (next === before) return;
        record(next);
        host.setNotice(`${replyId === undefined ? "Note" : "Reply"} deleted. ${keyHint("Z")} brings it back.`);
      },
      open(id) {
        setActive(id);
        const note = host.current().comments?.find((c) => c.id === id);
        if (!note) return;
        document.querySelector(`[data-block="${CSS.escape(note.blockId)}"]`)?.scrollIntoView({ block: "center", behavior: "smooth" });
      },
    };
  }, [host, draft, me]);

  const editorProps = {
    onComment: (range: NoteRange) => {
      setDraft(range);
      setDraftText("");
      setActive(null);
      setNotesOpen(true);
      host.showScriptForNote();
      host.showNotesTab();
    },
    activeComment: active,
    onCommentClick: (id: string) => {
      setActive(id);
      setNotesOpen(true);
      host.showNotesTab();
    },
  };

  /** Opens the new-draft review for an import when the production holds planning; false to apply it as usual. */
  const offerDraft = (fileName: string, imported: ImportResult): boolean => {
    if (!hasPlanning(host.production())) return false;
    const sync = replaceDraft(host.current(), imported.doc, host.production());
    if (!sync) return false;
    host.setToast(null);
    setPending({
      name: fileName.slice(0, 80),
      sync,
      plain: imported.doc,
      message: imported.inferred ? `${imported.kind}, read from the page layout` : imported.kind,
    });
    return true;
  };

  const compareWithFile = async (file: File) => {
    try {
      const other = await readComparedFile(file, host.current(), host.setToast);
      if (other === null) return;
      host.setToast(null);
      setCompare({ doc: other, name: file.name.slice(0, 80) });
    } catch (error) {
      host.setToast(null);
      host.setNotice(readFailure(file.name, error));
    }
  };

  const openCount = (doc.comments ?? []).filter((c) => !c.resolved).length;
  const overlays: ReactNode = (
    <>
      {renaming && <RenameCharacterDialog characters={cueNames(doc)} onRename={rename} onClose={host.panel.close} />}
      {pending && (
        <NewDraftReview
          name={pending.name}
          kind={pending.message}
          changes={pending.sync.changes}
          onClose={() => setPending(null)}
          onKeep={() => {
            setPending(null);
            host.keepDraft(pending.sync.doc, pending.sync.production);
            host.setToast({ message: `Brought in ${pending.name} as a new draft. The breakdown, shots and schedule stayed with their scenes.`, undo: host.undo });
          }}
          onReplace={() => {
            setPending(null);
            host.commit(pending.plain);
            host.showScript();
            host.setToast({ message: `Opened ${pending.name}. Undo puts back what you had.`, undo: host.undo });
          }}
          onCompare={() => setCompare({ doc: host.current(), name: "the draft you have now", after: { doc: pending.plain, name: pending.name } })}
        />
      )}
      {compare && (
        <CompareDrafts
          before={compare.doc}
          after={compare.after?.doc ?? doc}
          beforeName={compare.name}
          afterName={compare.after?.name}
          onClose={() => setCompare(null)}
        />
      )}
    </>
  );

  return {
    me,
    editorProps,
    openRename: () => host.panel.open("rename"),
    /** The tools' rows of the menus. */
    commands: { dialogs: { rename: () => host.panel.open("rename") } } satisfies MenuHandlers as MenuHandlers,
    notesOpen,
    toggleNotes: () => setNotesOpen((o) => !o),
    showNotes: () => setNotesOpen(true),
    notesLabel: openCount > 0 ? `Notes (${openCount})` : "Notes",
    notesPanel: notesOpen ? <NotesPanel doc={doc} draft={draft} draftText={draftText.current} active={active} me={me} act={act} /> : null,
    /** The same panel for a host that shows it in a tab of its own. */
    notesView: <NotesPanel doc={doc} draft={draft} draftText={draftText.current} active={active} me={me} act={act} />,
    openNotes: openCount,
    offerDraft,
    compareWithFile,
    compareWith: (other: ScriptDocument, name: string) => setCompare({ doc: other, name }),
    overlays,
    /** The comparison or the new-draft review is shown. */
    dialogOpen: pending !== null || compare !== null,
    closeDialogs: () => (setPending(null), setCompare(null)),
  };
}
