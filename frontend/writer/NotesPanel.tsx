// The margin notes beside the page: the note being drafted, then one card per note.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { Comment, ScriptDocument } from "../model";
import { keyHint } from "../editor/elementLabels";
import { isNoteCut, noteLimits, noteTime, sortedComments, type NoteRange } from "../script-logic/notes";
import "../styles/writer-tools.css";

export interface NoteActions {
  add(text: string): void;
  /** Drops the draft; `text` is what had been typed in it. */
  cancelDraft(text: string): void;
  /** The words typed in the draft so far, kept so a composer shown anew starts from them. */
  typed?(text: string): void;
  reply(noteId: string, text: string): void;
  edit(noteId: string, text: string, replyId?: string): void;
  resolve(noteId: string, resolved: boolean): void;
  remove(noteId: string, replyId?: string): void;
  open(noteId: string): void;
}

export interface NotesPanelProps {
  doc: ScriptDocument;
  draft: NoteRange | null;
  /** The words the draft's composer starts with (what was typed in it, or a draft brought back after a cancel). */
  draftText?: string;
  active: string | null;
  me: string;
  act: NoteActions;
}

function Composer({
  placeholder,
  initial = "",
  focus,
  onSave,
  onCancel,
  onText,
}: {
  placeholder: string;
  initial?: string;
  focus?: boolean;
  onSave: (text: string) => void;
  onCancel?: (text: string) => void;
  onText?: (text: string) => void;
}) {
  const [text, setShown] = useState(initial);
  const field = useRef<HTMLTextAreaElement>(null);
  // A composer shown anew with words in it goes on after them.
  useEffect(() => {
    const el = field.current;
    if (!focus || !el) return;
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
  }, [focus]);
  const setText = (next: string) => {
    setShown(next);
    onText?.(next);
  };
  const save = () => {
    if (text.trim() === "") return;
    onSave(text);
    setText("");
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) {
      e.preventDefault();
      save();
    } else if (e.key === "Escape" && onCancel) {
      e.preventDefault();
      e.stopPropagation();
      onCancel(text);
    }
  };
  return (
    <div className="note-composer">
      <textarea
        rows={2}
        maxLength={noteLimits.maxText}
        placeholder={placeholder}
        aria-label={placeholder}
        ref={field}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={onKey}
      />
      <div className="note-buttons">
        <button type="button" title={keyHint("Enter")} disabled={text.trim() === ""} onClick={save}>
          Save
        </button>
        {onCancel && (
          <button type="button" onClick={() => onCancel(text)}>
            Cancel
          </button>
        )}
      </div>
    </div>
  );
}

function Entry({ author, at, text }: { author: string; at: string; text: string }) {
  return (
    <>
      <div className="note-meta">
        <strong>{author}</strong> <span>{noteTime(at)}</span>
      </div>
      <p className="note-text">{text}</p>
    </>
  );
}

function NoteCard({ doc, note, active, me, act }: { doc: ScriptDocument; note: Comment; active: boolean; me: string; act: NoteActions }) {
  const card = useRef<HTMLElement>(null);
  const [editing, setEditing] = useState<{ replyId?: string } | null>(null);
  useEffect(() => {
    if (active) card.current?.scrollIntoView({ block: "nearest", behavior: "smooth" });
    else setEditing(null);
  }, [active]);
  const cut = isNoteCut(doc, note);
  const own = (author: string) => active && author === me;
  const ownButtons = (author: string, text: string, replyId?: string) =>
    own(author) &&
    (editing && editing.replyId === replyId ? (
      <Composer
        placeholder="Edit note"
        initial={text}
        focus
        onSave={(t) => {
          act.edit(note.id, t, replyId);
          setEditing(null);
        }}
        onCancel={() => setEditing(null)}
      />
    ) : (
      <div className="note-buttons">
        <button type="button" onClick={() => setEditing(replyId === undefined ? {} : { replyId })}>
          Edit
        </button>
        <button type="button" onClick={() => act.remove(note.id, replyId)}>
          Delete
        </button>
      </div>
    ));
  return (
    <article
      ref={card}
      className={`note-card${active ? " active" : ""}${note.resolved ? " resolved" : ""}`}
      onClick={(e) => {
        if (active || (e.target as Element).closest("button, textarea, input, select")) return;
        act.open(note.id);
      }}
    >
      <blockquote className="note-quote">
        {cut && (
          <span className="note-cut" title="The words this note was on have been cut">
            Cut from the script
          </span>
        )}
        {note.quote === "" ? "At this spot" : note.quote}
      </blockquote>
      <Entry author={note.author} at={note.at} text={note.text} />
      {ownButtons(note.author, note.text)}
      {note.replies?.map((r) => (
        <div key={r.id} className="note-reply">
          <Entry author={r.author} at={r.at} text={r.text} />
          {ownButtons(r.author, r.text, r.id)}
        </div>
      ))}
      {note.resolved ? (
        <div className="note-resolved">
          <span>Resolved by {note.resolved.by}</span>
          <button type="button" onClick={() => act.resolve(note.id, false)}>
            Reopen
          </button>
        </div>
      ) : (
        active && (
          <>
            <Composer placeholder="Reply" onSave={(t) => act.reply(note.id, t)} />
            <div className="note-buttons">
              <button type="button" onClick={() => act.resolve(note.id, true)}>
                Resolve
              </button>
              {note.author !== me && (
                <button type="button" onClick={() => act.remove(note.id)}>
                  Delete
                </button>
              )}
            </div>
          </>
        )
      )}
    </article>
  );
}

export function NotesPanel({ doc, draft, draftText = "", active, me, act }: NotesPanelProps) {
  const [tab, setTab] = useState<"open" | "resolved">("open");
  const notes = sortedComments(doc);
  const resolvedCount = notes.filter((n) => n.resolved).length;
  const shown = notes.filter((n) => (tab === "resolved") === (n.resolved !== undefined));
  const draftBlock = draft ? doc.blocks.find((b) => b.id === draft.blockId) : undefined;
  const draftWords = draftBlock ? draftBlock.text.slice(draft!.start, draft!.end) : "";
  return (
    <section className="notes-panel" aria-label="Notes">
      {(resolvedCount > 0 || tab === "resolved") && (
        <div className="note-tabs" role="tablist">
          <button type="button" role="tab" aria-selected={tab === "open"} onClick={() => setTab("open")}>
            Open ({notes.length - resolvedCount})
          </button>
          <button type="button" role="tab" aria-selected={tab === "resolved"} onClick={() => setTab("resolved")}>
            Resolved ({resolvedCount})
          </button>
        </div>
      )}
      {draft && (
        <article className="note-card active draft">
          <blockquote className="note-quote">{draftWords === "" ? "At this spot" : draftWords}</blockquote>
          <Composer placeholder={`Note as ${me}`} initial={draftText} focus onSave={act.add} onCancel={act.cancelDraft} onText={act.typed} />
        </article>
      )}
      {shown.map((note) => (
        <NoteCard key={note.id} doc={doc} note={note} active={note.id === active} me={me} act={act} />
      ))}
      {shown.length === 0 && !draft && (
        <p className="notes-empty">
          {tab === "open"
            ? `No open notes. Select words in the script and press Note (${noteKey()}) to leave one; co-writers see it and can reply.`
            : "Nothing resolved yet."}
        </p>
      )}
    </section>
  );
}

/** The note shortcut as this platform writes it. */
const noteKey = (): string => (keyHint("M").startsWith("⌘") ? "⌥⌘M" : "Ctrl+Alt+M");
