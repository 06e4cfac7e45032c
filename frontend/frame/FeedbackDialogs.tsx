// The feedback panel, the tester checklist and the crash dialog.
import { useState } from "react";
import { Popover } from "../ui/Popover";
import { clearCrashRecord, loadCrashRecord } from "../app/crashReports";
import {
  appVersion,
  canSendChecklist,
  checklistText,
  contactKey,
  feedbackFailure,
  feedbackText,
  loadTesterChecks,
  platformName,
  storeTesterChecks,
  submitFeedback,
  testerTasks,
  type FeedbackContext,
  type TesterChecks,
} from "../app/feedback";

function readContact(ctx: FeedbackContext): string {
  try {
    return ctx.storage()?.getItem(contactKey) ?? "";
  } catch {
    return "";
  }
}

export function FeedbackDialog({ ctx, onClose, prefill = "" }: { ctx: FeedbackContext; onClose: () => void; prefill?: string }) {
  const [what, setWhat] = useState(prefill);
  const [steps, setSteps] = useState("");
  const [contact, setContact] = useState(() => readContact(ctx));
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  const send = async () => {
    const trimmed = contact.trim();
    try {
      ctx.storage()?.setItem(contactKey, trimmed);
    } catch {
      // Typed again next time.
    }
    setSending(true);
    setFailure(null);
    try {
      await submitFeedback(ctx, "feedback", feedbackText(what, steps), trimmed || undefined);
      setSent(true);
    } catch (error) {
      setFailure(feedbackFailure(error));
    } finally {
      setSending(false);
    }
  };

  return (
    <Popover title="Send feedback" onClose={onClose} className="app-panel">
      {sent ? (
        <>
          <p>
            <strong>Thank you.</strong> It's on its way.
          </p>
          <div className="panel-buttons">
            <button type="button" ref={(el) => el?.focus()} onClick={onClose}>
              Done
            </button>
          </div>
        </>
      ) : (
        <>
          <label className="panel-field">
            What happened, or what would help?
            <textarea rows={4} maxLength={4000} value={what} data-autofocus="" onChange={(e) => setWhat(e.target.value)} />
          </label>
          <label className="panel-field">
            Steps to see it again (optional)
            <textarea
              rows={3}
              maxLength={1500}
              placeholder={"1. Opened a script\n2. Pressed Tab after a character name"}
              value={steps}
              onChange={(e) => setSteps(e.target.value)}
            />
          </label>
          <label className="panel-field">
            Your email, if you'd like a reply (optional)
            <input type="email" maxLength={200} value={contact} onChange={(e) => setContact(e.target.value)} />
          </label>
          <p className="soft">
            Sent with Framewick Studio {appVersion} on {platformName()}. Your script isn't included; describe it if it matters.
          </p>
          {failure && (
            <p className="panel-failure" role="alert">
              {failure}
            </p>
          )}
          <div className="panel-buttons">
            <button type="button" onClick={onClose}>
              Cancel
            </button>
            <button type="button" disabled={what.trim() === "" || sending} onClick={() => void send()}>
              {sending ? "Sending…" : "Send"}
            </button>
          </div>
        </>
      )}
    </Popover>
  );
}

export function TesterChecklist({ ctx, onClose }: { ctx: FeedbackContext; onClose: () => void }) {
  const [checks, setChecks] = useState<TesterChecks>(() => loadTesterChecks(ctx.storage()));
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const update = (id: string, fields: Partial<TesterChecks[string]>) => {
    const next = { ...checks, [id]: { ...(checks[id] ?? { done: false, note: "" }), ...fields } };
    setChecks(next);
    setSent(false);
    storeTesterChecks(ctx.storage(), next);
  };
  const done = testerTasks.filter((t) => checks[t.id]?.done).length;
  const send = async () => {
    setSending(true);
    setFailure(null);
    try {
      await submitFeedback(ctx, "feedback", checklistText(checks));
      setSent(true);
    } catch {
      setFailure("Couldn't send just now. Your notes are kept here; try again later.");
    } finally {
      setSending(false);
    }
  };
  return (
    <Popover title="Tester checklist" onClose={onClose} wide className="app-panel">
      <p>
        No rush, and no wrong answers. Tick what you've tried and jot how it went. {done} of {testerTasks.length} so far.
      </p>
      <ul className="checklist">
        {testerTasks.map((t) => (
          <li key={t.id}>
            <label>
              <input type="checkbox" checked={checks[t.id]?.done ?? false} onChange={(e) => update(t.id, { done: e.target.checked })} />
              <span>
                <strong>{t.title}</strong> <span className="soft">{t.hint}</span>
              </span>
            </label>
            <input
              type="text"
              aria-label={`${t.title}: note`}
              placeholder="How did that go? (optional)"
              maxLength={400}
              value={checks[t.id]?.note ?? ""}
              onChange={(e) => update(t.id, { note: e.target.value })}
            />
          </li>
        ))}
      </ul>
      {failure && (
        <p className="panel-failure" role="alert">
          {failure}
        </p>
      )}
      <div className="panel-buttons">
        {ctx.configured && (
          <button type="button" disabled={sending || !canSendChecklist(checks)} onClick={() => void send()}>
            {sending ? "Sending…" : sent ? "Sent. Thank you" : "Send my notes"}
          </button>
        )}
        <button type="button" onClick={onClose}>
          Close
        </button>
      </div>
    </Popover>
  );
}

export function CrashDialog({ ctx, onClose }: { ctx: FeedbackContext; onClose: () => void }) {
  const [record, setRecord] = useState(() => loadCrashRecord(ctx.storage()));
  const [open, setOpen] = useState(false);
  const [sending, setSending] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  if (!record) return null;
  const dismiss = () => {
    clearCrashRecord(ctx.storage());
    onClose();
  };
  const send = async () => {
    setSending(true);
    setFailure(null);
    try {
      await submitFeedback(ctx, "crash", record.text);
      dismiss();
    } catch {
      setFailure("Couldn't send just now. It's fine to close this.");
      setSending(false);
    }
  };
  return (
    <Popover title="Something didn't go right" onClose={dismiss} className="app-panel">
      <p>Framewick Studio hit a snag. Your work is saved. Would you like to send the technical details so it can be fixed?</p>
      <button
        type="button"
        className="link-button"
        onClick={() => {
          // A later report may have replaced the one the panel opened with; what shows is what goes.
          if (!open) setRecord(loadCrashRecord(ctx.storage()) ?? record);
          setOpen(!open);
        }}
      >
        {open ? "Hide the details" : "See exactly what would be sent"}
      </button>
      {open && (
        <div className="crash-details">
          <p className="soft">
            Framewick Studio {appVersion} on {platformName()}
          </p>
          <pre>{record.text}</pre>
        </div>
      )}
      {failure && (
        <p className="panel-failure" role="alert">
          {failure}
        </p>
      )}
      <div className="panel-buttons">
        <button type="button" onClick={dismiss}>
          Not now
        </button>
        <button type="button" data-autofocus="" disabled={sending} onClick={() => void send()}>
          {sending ? "Sending…" : "Send details"}
        </button>
      </div>
    </Popover>
  );
}
