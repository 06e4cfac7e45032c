// A page that holds a script and its whole-document undo around the editor, so that the editor
// can be tried (and tested) before the application component hosts it.
import { useCallback, useEffect, useRef, useState } from "react";
import { type ScriptDocument } from "../model";
import { editorRoadKey, UndoHistory } from "../script-logic/undoHistory";
import { NoticeBanner } from "../ui/NoticeBanner";
import { noticeEvent, sendEditorCommand, type CaretPosition } from "../app/editorCommand";
import { ScriptEditor, type ScriptEditorProps } from "./ScriptEditor";
import { shortcutKey } from "../ui/shortcutKey";
import { useScriptChecks } from "../app/scriptChecks";
import { openSpeller, useSpeller } from "./speller";
import { engineQuestions, findMisspellings } from "./spelling";

/** The editor's other properties a test may set. */
export type DemoProps = Partial<Omit<ScriptEditorProps, "doc" | "onChange">>;

/** Hooks the browser tests drive the page with. */
export interface EditorDemoHooks {
  load(doc: ScriptDocument): void;
  setDoc(doc: ScriptDocument): void;
  doc(): ScriptDocument;
  reports(): ScriptDocument[];
  caret(): CaretPosition | null;
  notices(): string[];
  /** Puts the caret at the start of a block. */
  focus(blockId: string): void;
  /** Sets more of the editor's properties. */
  setProps(props: DemoProps): void;
  /** A co-writer's version of the script arrives. */
  remote(doc: ScriptDocument, by: string): void;
  /** Checks and page starts from a deferred copy, as the application runs them, and the real speller. */
  everything(on: boolean): void;
  /** A fresh engine in a worker of its own: its load time, then the whole script spelled with an empty answer memory. */
  spellBench(): Promise<{ load: number; spell: number; misses: number }>;
}

declare global {
  interface Window {
    editorDemo?: EditorDemoHooks;
  }
}

const idleDoc: ScriptDocument = { id: "idle", format: "feature", titlePage: {}, blocks: [] };

const modKey = (e: KeyboardEvent) => e.ctrlKey || e.metaKey;

export function EditorDemo({ initial }: { initial: ScriptDocument }) {
  const [doc, setDocState] = useState(initial);
  const [key, setKey] = useState(0);
  const [notice, setNotice] = useState<string | null>(null);
  const [focusId, setFocusId] = useState<string | null>(null);
  const [extra, setExtra] = useState<DemoProps>({});
  const [all, setAll] = useState(false);
  const checks = useScriptChecks(all ? doc : idleDoc);
  const speller = useSpeller(all);
  const live: DemoProps = all ? { issuesByBlock: checks.issuesByBlock, pageStarts: checks.pageStarts, speller } : {};
  const docRef = useRef(doc);
  const history = useRef(new UndoHistory<ScriptDocument>());
  const reports = useRef<ScriptDocument[]>([]);
  const notices = useRef<string[]>([]);
  const caret = useRef<CaretPosition | null>(null);

  const show = useCallback((next: ScriptDocument) => {
    docRef.current = next;
    setDocState(next);
  }, []);

  const onChange = useCallback(
    (next: ScriptDocument) => {
      reports.current.push(next);
      history.current.record(docRef.current, editorRoadKey(docRef.current, next));
      show(next);
    },
    [show],
  );

  useEffect(() => {
    window.editorDemo = {
      load(next) {
        history.current.clear();
        reports.current = [];
        docRef.current = next;
        setDocState(next);
        setExtra({});
        setKey((k) => k + 1);
      },
      setDoc(next) {
        history.current.record(docRef.current);
        show(next);
      },
      doc: () => docRef.current,
      reports: () => reports.current,
      caret: () => caret.current,
      notices: () => notices.current,
      focus: setFocusId,
      setProps: (props) => setExtra((p) => ({ ...p, ...props })),
      remote(next, by) {
        history.current.record(docRef.current);
        setExtra((p) => ({ ...p, incoming: { doc: next, by } }));
        show(next);
      },
      everything: setAll,
      async spellBench() {
        const start = performance.now();
        const speller = await openSpeller();
        const loaded = performance.now();
        const current = docRef.current;
        await speller.prepare(engineQuestions(current));
        const misses = findMisspellings(current, speller, new Set()).length;
        return { load: loaded - start, spell: performance.now() - loaded, misses };
      },
    };
    const onNotice = (e: Event) => {
      const text = String((e as CustomEvent).detail ?? "").slice(0, 300);
      notices.current.push(text);
      setNotice(text);
    };
    // The keys the application's menus would own: undo and redo, find.
    const onKey = (e: KeyboardEvent) => {
      if (!modKey(e)) return;
      const k = shortcutKey(e);
      if (k === "z" || k === "y") {
        e.preventDefault();
        const redo = k === "y" || e.shiftKey;
        const next = redo ? history.current.redo(docRef.current) : history.current.undo(docRef.current);
        if (next) show(next);
      } else if (k === "f") {
        e.preventDefault();
        sendEditorCommand({ cmd: "find", replace: e.altKey });
      } else if (k === "g") {
        e.preventDefault();
        sendEditorCommand({ cmd: "find-next", back: e.shiftKey });
      }
    };
    window.addEventListener(noticeEvent, onNotice);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener(noticeEvent, onNotice);
      window.removeEventListener("keydown", onKey);
    };
  }, [show]);

  return (
    <div className="editor-demo">
      <NoticeBanner notice={notice} onDismiss={() => setNotice(null)} />
      <ScriptEditor
        {...live}
        {...extra}
        key={key}
        doc={doc}
        onChange={onChange}
        onCaret={(c) => (caret.current = c)}
        focusId={focusId}
        onFocused={() => setFocusId(null)}
        onComment={(range) => {
          notices.current.push(`note ${range.blockId} ${range.start}-${range.end}`);
        }}
      />
    </div>
  );
}
