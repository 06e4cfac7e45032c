// The structured script editor: shows a ScriptDocument, reports every local change as a new one,
// and applies documents changed elsewhere as the smallest editing change.
import { EditorState, TextSelection, type Command, type Transaction } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { getFormat, type BlockType, type ScriptDocument, type ScriptFormat } from "../model";
import { computedTransaction } from "./computedChange";
import { blocksOfEditorDoc, editorDocFromBlocks } from "./conversion";
import { decorationsPlugin, documentDecorationsPlugin } from "./decorations";
import { sendNotice, type CaretPosition } from "../app/editorCommand";
import { dualCommand, noteCommand, overtypeParenthesis, styleCommand, typeCommand, type CommandHost } from "./elementCommands";
import { ElementBar, ElementHint, type TagCategory } from "./ElementBar";
import { cycleStep, tabChainPlugin } from "./elementType";
import type { ComputedChange } from "./enterFlow";
import { FindBar } from "./FindBar";
import { countLabel } from "./findState";
import { formatStyleSheet, pageProperties } from "./formatStyleSheet";
import { screenPitch, usePagePitch } from "./pagePitch";
import { editorKeymap, shortcutKeymap } from "./keys";
import { documentLimitsPlugin } from "./limitsPlugin";
import { removeEmptyAfter, removeEmptyBefore } from "./neighbourKeys";
import { blockPosition, caretPosition, currentBlock, sameCaret } from "./selection";
import { cacheSeedPlugin, syncEditorState } from "./syncEditorState";
import { chunkBlindKeymap, chunkSizesPlugin } from "./chunks";
import { isFromOutside, markFromOutside } from "./transactionMeta";
import { uniqueIdPlugin } from "./uniqueIdPlugin";
import { buildAllChunks, laterChunksPlugin } from "./laterChunks";
import { blockMarks, blockMarksPlugin, marksInputsChanged, type BlockMarkInputs, type MarkIssue, type MarkRange } from "./blockMarks";
import { MissCache } from "./missCache";
import { PageSpellMenu } from "./SpellMenu";
import { remoteRanges, unseenKey, unseenPlugin } from "./unseen";
import { useUnseenChanges } from "./useUnseenChanges";
import type { CoWriterCursor } from "../model/cowriterCursor";
import type { Speller } from "./spelling";
import { announceInput, firstPagesFirst, keepSelectionFromReact, noBar, noWords, own, readDomSelection, revealPage, sameBar, scrollToMiddle, scrollToCaret, typeCharacter, type BarState, type NoteRange, type SpellMenuAt } from "./editorView";
import { useEditorFind } from "./useEditorFind";
import { useEditorCommands } from "./useEditorCommands";

export type { NoteRange };

export interface ScriptEditorProps {
  doc: ScriptDocument;
  /**
   * A local change as a whole new document; may answer the document the application recorded for
   * it (with notes moved and revision marks), which later changes build on.
   */
  onChange(doc: ScriptDocument): ScriptDocument | void;
  /**
   * The project's newest document, where the application shows the editor's changes back later
   * than they happen: a `doc` that is no longer the newest is never applied.
   */
  newest?: () => ScriptDocument;
  /**
   * Listens for the project's document changing. The editor applies at once a document it has held
   * before coming back (an undo or redo): the application may show it late or not at all, as it
   * may take the document for one it already shows.
   */
  subscribe?: (listener: () => void) => () => void;
  focusId?: string | null;
  onFocused?: () => void;
  issuesByBlock?: Readonly<Record<string, readonly MarkIssue[]>>;
  incoming?: { doc: ScriptDocument; by: string } | null;
  cowriters?: readonly CoWriterCursor[];
  onCaret?: (caret: CaretPosition | null) => void;
  tags?: readonly unknown[];
  onTag?: (range: NoteRange, category: string, all: boolean) => void;
  categories?: readonly TagCategory[];
  speller?: (Speller & { subscribe?(listener: () => void): () => void }) | null;
  spellIgnored?: ReadonlySet<string>;
  onSpelling?: (word: string, action: string) => void;
  onComment?: (range: NoteRange) => void;
  activeComment?: string | null;
  onCommentClick?: (id: string) => void;
  readingBlock?: string | null;
  pageStarts?: Readonly<Record<string, string>>;
  /** Breakdown tags and margin notes as ranges per block id, worked out by the application. */
  markRanges?: Readonly<Record<string, readonly MarkRange[]>>;
}

/**
 * The view's state with what the browser moved by itself taken in (a selection extended with
 * Shift and an arrow, not yet heard of): a redraw from outside the keys built on an older state
 * would put the older selection back, and the next key would extend that one.
 */
function taken(view: EditorView): EditorState {
  if (!view.composing) readDomSelection(view);
  return view.state;
}

export function ScriptEditor(props: ScriptEditorProps) {
  const propsRef = useRef(props);
  propsRef.current = props;
  const format: ScriptFormat = getFormat(props.doc.format) ?? (getFormat("feature") as ScriptFormat);
  const formatRef = useRef(format);
  formatRef.current = format;

  const mountRef = useRef<HTMLDivElement>(null);
  const sheetRef = useRef<HTMLDivElement>(null);
  usePagePitch(sheetRef, screenPitch(format));
  const viewRef = useRef<EditorView | null>(null);
  const lastDocRef = useRef<ScriptDocument>(props.doc);
  const pendingRef = useRef<ScriptDocument | null>(null);
  // The newest document the editor knows: its fields around the blocks are the project's.
  const baseRef = useRef<ScriptDocument>(props.doc);
  // Every document the editor was given or recorded: the ones an undo or redo can bring back.
  const known = useRef(new WeakSet<ScriptDocument>()).current;
  known.add(props.doc);
  const caretRef = useRef<CaretPosition | null>(null);
  const [bar, setBar] = useState<BarState>(noBar);
  const barRef = useRef<BarState>(noBar);
  const [tagAll, setTagAll] = useState(false);

  const hostRef = useRef<CommandHost | null>(null);
  const { find, findRef, setFind, findFocus, currentHits, stepFind, replaceOne, replaceAll, closeFind, openFind, findSelection } = useEditorFind(
    viewRef,
    () => baseRef.current,
    (doc) => hostRef.current?.commit({ doc }),
  );
  const [, setRevision] = useState(0);
  const [spellMenu, setSpellMenu] = useState<SpellMenuAt | null>(null);
  const missesRef = useRef(new MissCache());
  // The marks' inputs the page was drawn with.
  const marksSeenRef = useRef<unknown[]>([]);
  const marksInputs = useMemo<BlockMarkInputs>(
    () => ({
      issues: (id) => own(propsRef.current.issuesByBlock, id),
      pageLabel: (id) => own(propsRef.current.pageStarts, id),
      misses: (type, text) => missesRef.current.misses(type, text),
      ranges: (id) => own(propsRef.current.markRanges, id),
    }),
    [],
  );

  const updateBar = useCallback((state: EditorState) => {
    const cur = currentBlock(state);
    const next: BarState = cur
      ? {
          type: cur.node.attrs.type as BlockType,
          tabType: cycleStep(state, formatRef.current, false)?.type ?? null,
          selection: cur.from === cur.to ? null : { blockId: cur.node.attrs.id as string, start: cur.from, end: cur.to },
        }
      : noBar;
    if (!sameBar(barRef.current, next)) {
      barRef.current = next;
      setBar(next);
    }
  }, []);

  const { noteUnseen, unseenBar } = useUnseenChanges(viewRef);
  const afterUpdate = useCallback(
    (state: EditorState, docChanged: boolean) => {
      updateBar(state);
      noteUnseen(state, docChanged);
      const caret = caretPosition(state);
      if (!sameCaret(caret, caretRef.current)) {
        caretRef.current = caret;
        propsRef.current.onCaret?.(caret);
      }
      if (docChanged && findRef.current.open) setRevision((r) => r + 1);
    },
    [updateBar, noteUnseen],
  );

  const report = useCallback((doc: ScriptDocument) => {
    lastDocRef.current = doc;
    baseRef.current = doc;
    const recorded = propsRef.current.onChange(doc);
    if (recorded) baseRef.current = recorded;
    known.add(baseRef.current);
    // Blocks the application marked as revised show the mark at once: the next report is built
    // from the page's blocks, and one without the mark would take it away again.
    const view = viewRef.current;
    if (!recorded || recorded.blocks === doc.blocks || !view) return;
    if (view.composing) {
      pendingRef.current = recorded;
      return;
    }
    lastDocRef.current = recorded;
    const tr = syncEditorState(view.state, recorded.blocks);
    if (tr) view.dispatch(markFromOutside(tr));
  }, [known]);

  const host = useMemo<CommandHost>(
    () => ({
      format: () => formatRef.current,
      doc: () => baseRef.current,
      commit(change: ComputedChange) {
        const view = viewRef.current;
        if (!view) return;
        view.dispatch(computedTransaction(view.state, change.doc.blocks, change.caret));
        report(change.doc);
        announceInput(view);
      },
      notice: sendNotice,
      comment(range) {
        propsRef.current.onComment?.(range);
      },
    }),
    [report],
  );
  hostRef.current = host;

  /** Runs a command on the view; with `focus` the page takes the keyboard focus afterwards. */
  const run = useCallback((command: Command, focus: boolean) => {
    const view = viewRef.current;
    if (!view) return;
    command(view.state, view.dispatch, view);
    if (focus) view.focus();
  }, []);

  const applyDoc = useCallback((doc: ScriptDocument) => {
    const view = viewRef.current;
    if (!view) return;
    taken(view);
    if (doc === lastDocRef.current) return;
    // a document shown late, when the project (with the editor's own typing) has gone on since
    const newest = propsRef.current.newest?.();
    if (newest !== undefined && doc !== newest) return;
    if (view.composing) {
      pendingRef.current = doc;
      return;
    }
    pendingRef.current = null;
    lastDocRef.current = doc;
    baseRef.current = doc;
    const tr = syncEditorState(view.state, doc.blocks);
    if (!tr) return;
    const incoming = propsRef.current.incoming;
    if (incoming && incoming.doc === doc) tr.setMeta(unseenKey, { add: { ranges: remoteRanges(view.state.doc, tr), by: incoming.by } });
    view.dispatch(markFromOutside(tr));
  }, []);

  // The view lives as long as the component; it is built in the commit that shows the sheet, so the
  // page's first layout and paint have the script on it.
  useLayoutEffect(() => {
    const mount = mountRef.current!;
    const start = propsRef.current.doc;
    lastDocRef.current = start;
    baseRef.current = start;
    // The first drawing has every mark, spelling too: the page is built once.
    const first = propsRef.current;
    missesRef.current.update(first.speller ?? null, start, first.spellIgnored ?? noWords);
    marksSeenRef.current = [first.issuesByBlock, first.pageStarts, first.markRanges, first.speller];
    const state = EditorState.create({
      doc: editorDocFromBlocks(start.blocks),
      plugins: [
        uniqueIdPlugin(),
        unseenPlugin({ docId: start.id }),
        documentLimitsPlugin(sendNotice),
        tabChainPlugin(),
        cacheSeedPlugin(),
        editorKeymap(host),
        shortcutKeymap({ Backspace: removeEmptyBefore, Delete: removeEmptyAfter }),
        shortcutKeymap(chunkBlindKeymap),
        chunkSizesPlugin(),
        laterChunksPlugin(),
        documentDecorationsPlugin(),
        blockMarksPlugin(marksInputs, { outside: (v) => markFromOutside(taken(v).tr) }),
        decorationsPlugin({
          find: () => currentHits().hits,
          cowriters: () => propsRef.current.cowriters,
          readingBlock: () => propsRef.current.readingBlock,
        }),
      ],
    });
    const view: EditorView = new EditorView(mount, {
      state,
      attributes: () => ({
        class: "paper pm-paper",
        role: "textbox",
        "aria-multiline": "true",
        "aria-label": "Script",
        spellcheck: propsRef.current.speller ? "false" : "true",
      }),
      handleKeyDown: (v) => {
        revealPage(v);
        if (!v.composing) readDomSelection(v);
        return false;
      },
      handleKeyPress: (v, event) => typeCharacter(v, event),
      handleScrollToSelection: (v) => scrollToCaret(v),
      handleTextInput: (v, from, to, text) => {
        if (!overtypeParenthesis(v.state, from, to, text)) return false;
        v.dispatch(v.state.tr.setSelection(TextSelection.create(v.state.doc, from + 1)));
        return true;
      },
      handleDOMEvents: {
        beforeinput: (_v, event) => {
          const type = (event as InputEvent).inputType;
          if (type === "historyUndo" || type === "historyRedo") {
            event.preventDefault();
            return true;
          }
          return false;
        },
        click: (_v, event) => {
          // a click on a note's words or pin makes it the active note; the caret still moves
          const note = (event.target as HTMLElement | null)?.closest?.("[data-note]") as HTMLElement | null;
          const id = note?.dataset.note;
          if (id) propsRef.current.onCommentClick?.(id);
          return false;
        },
        mousedown: (v, event) => {
          // a click below the first pages lands on the page as it is drawn whole
          buildAllChunks(v);
          const badge = (event.target as HTMLElement | null)?.closest?.(".dual-badge");
          if (!badge) return false;
          event.preventDefault();
          const at = v.posAtDOM(badge, 0);
          v.dispatch(markFromOutside(v.state.tr.setSelection(TextSelection.create(v.state.doc, at))));
          dualCommand(host)(v.state, v.dispatch, v);
          v.focus();
          return true;
        },
        contextmenu: (v, event) => {
          const target = (event.target as HTMLElement | null)?.closest?.(".spell-miss");
          if (!target || !propsRef.current.speller) return false;
          event.preventDefault();
          // the underline may be drawn in pieces (other marks cut it): take the whole miss
          const at = v.posAtDOM(target, 0);
          const miss = blockMarks(v.state).find(at, at + 1, (spec) => spec.miss === true)[0];
          if (!miss) return true;
          const { from, to } = miss;
          const word = v.state.doc.textBetween(from, to);
          v.dispatch(markFromOutside(v.state.tr.setSelection(TextSelection.create(v.state.doc, from, to))));
          const e = event as MouseEvent;
          setSpellMenu({ word, from, to, x: e.clientX, y: e.clientY });
          return true;
        },
        compositionend: () => {
          setTimeout(() => {
            const pending = pendingRef.current;
            if (pending && viewRef.current && !viewRef.current.composing) applyDoc(pending);
          }, 0);
          return false;
        },
      },
      dispatchTransaction(tr: Transaction) {
        const { state: next, transactions } = view.state.applyTransaction(tr);
        view.updateState(next);
        const docChanged = transactions.some((t) => t.docChanged);
        afterUpdate(next, docChanged);
        if (docChanged && !isFromOutside(tr)) {
          report({ ...baseRef.current, blocks: blocksOfEditorDoc(next.doc) });
          announceInput(view);
        }
      },
    });
    keepSelectionFromReact(view.dom);
    firstPagesFirst(view);
    viewRef.current = view;
    return () => {
      view.destroy();
      viewRef.current = null;
    };
  }, [host, afterUpdate, report, applyDoc, currentHits, marksInputs]);
  // The element bar and the caret are told of the new view after the frame that shows it: a state
  // set in the commit would render the frame around the page again before that frame is painted.
  useEffect(() => {
    const view = viewRef.current;
    if (view) afterUpdate(view.state, false);
  }, [host, afterUpdate, report, applyDoc, currentHits, marksInputs]);

  // Markers, page starts, misses and ranges: redrawn per block when their inputs change.
  useEffect(() => {
    const view = viewRef.current;
    if (!view) return;
    const spellingChanged = missesRef.current.update(props.speller ?? null, props.doc, props.spellIgnored ?? noWords);
    const seen = [props.issuesByBlock, props.pageStarts, props.markRanges, props.speller];
    const changed = spellingChanged || seen.some((x, i) => x !== marksSeenRef.current[i]);
    marksSeenRef.current = seen;
    if (changed) view.dispatch(marksInputsChanged(markFromOutside(taken(view).tr)));
  }, [props.issuesByBlock, props.pageStarts, props.markRanges, props.speller, props.spellIgnored, props.doc]);

  // Answers from the spelling engine re-check the texts that waited for them.
  useEffect(() => {
    const speller = props.speller;
    if (!speller?.subscribe) return;
    return speller.subscribe(() => {
      const view = viewRef.current;
      const waited = missesRef.current.answersArrived();
      if (view && waited.size > 0) view.dispatch(marksInputsChanged(markFromOutside(taken(view).tr), waited));
    });
  }, [props.speller]);

  useEffect(() => applyDoc(props.doc), [props.doc, applyDoc]);
  useEffect(
    () =>
      props.subscribe?.(() => {
        const newest = propsRef.current.newest?.();
        if (newest !== undefined && known.has(newest) && newest !== lastDocRef.current) applyDoc(newest);
      }),
    [props.subscribe, applyDoc, known],
  );

  // Redraw decorations when the find bar, the format, the co-writers or the block being read change.
  useEffect(() => {
    const view = viewRef.current;
    if (view) view.dispatch(markFromOutside(taken(view).tr));
  }, [find, format, props.cowriters, props.readingBlock]);

  useEffect(() => {
    const view = viewRef.current;
    const id = props.focusId;
    if (!view || !id) return;
    const at = blockPosition(view.state.doc, id);
    if (at) {
      view.dispatch(markFromOutside(view.state.tr.setSelection(TextSelection.create(view.state.doc, at.pos + 1))));
      view.focus();
      scrollToMiddle(view, id, true);
    }
    propsRef.current.onFocused?.();
  }, [props.focusId]);

  useEffect(() => {
    const view = viewRef.current;
    if (view && props.readingBlock) scrollToMiddle(view, props.readingBlock, true);
  }, [props.readingBlock]);

  // Commands from the menus and the application.
  useEditorCommands(viewRef, host, run, { openFind, findSelection, stepFind });

  const found = find.open ? currentHits() : { hits: [], capped: false };
  const hostStyle = pageProperties(format) as CSSProperties;

  return (
    <div className="script-editor script-sheet" style={hostStyle} ref={sheetRef}>
      <style>{formatStyleSheet(format)}</style>
      <div className="page-bars">
        <ElementBar
          format={format}
          current={bar.type}
          hasSelection={bar.selection !== null}
          onType={(type) => run(typeCommand(type, host), false)}
          onStyle={(mark) => run(styleCommand(mark), true)}
          onNote={props.onComment ? () => run(noteCommand(host), false) : undefined}
          categories={props.categories}
          tagAll={tagAll}
          onTagAll={setTagAll}
          onTag={
            props.onTag
              ? (category) => {
                  const range = barRef.current.selection;
                  if (range) propsRef.current.onTag?.(range, category, tagAll);
                  viewRef.current?.focus();
                }
              : undefined
          }
        />
        {find.open && (
          <FindBar
            state={find}
            count={countLabel(find, found)}
            hasMatches={found.hits.length > 0}
            focusRequest={findFocus}
            onChange={(patch) => setFind((f) => ({ ...f, ...patch }))}
            onStep={stepFind}
            onReplace={replaceOne}
            onReplaceAll={replaceAll}
            onClose={closeFind}
          />
        )}
      </div>
      {unseenBar}
      <div className="page-host" ref={mountRef} />
      {spellMenu && props.speller && (
        <PageSpellMenu
          at={spellMenu}
          speller={props.speller}
          viewRef={viewRef}
          onSpelling={(word, action) => propsRef.current.onSpelling?.(word, action)}
          onClose={() => setSpellMenu(null)}
        />
      )}
      {bar.type && bar.tabType && <ElementHint format={format} type={bar.type} tabType={bar.tabType} />}
    </div>
  );
}

