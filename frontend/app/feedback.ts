// Feedback from the app: the build's address, the record sent, the install id and the tester tasks.
import { appVersion } from "./version";

export { appVersion };

/** The cloud service's own deployment domain. */
export const cloudDeploymentDomain = "convex.cloud";

export const feedbackAddress: string = import.meta.env.VITE_FEEDBACK_ADDRESS ?? "";
const loopbackAllowed = import.meta.env.VITE_FEEDBACK_LOOPBACK === "1";

const deploymentForm = new RegExp(`^https://[a-z0-9-]+\\.${cloudDeploymentDomain.replace(/\./g, "\\.")}$`);
const loopbackForm = /^http:\/\/127\.0\.0\.1:\d{1,5}$/;

/** True when the address is a deployment of the cloud service itself (or, in test builds, its loopback stand-in). */
export function feedbackConfigured(address: string = feedbackAddress, loopback: boolean = loopbackAllowed): boolean {
  return deploymentForm.test(address) || (loopback && loopbackForm.test(address));
}

export type FeedbackKind = "feedback" | "crash";

export interface FeedbackRecord {
  kind: FeedbackKind;
  text: string;
  version: string;
  platform: string;
  install: string;
  contact?: string;
}

/** Sends one record to the cloud's feedback function at an address. */
export type FeedbackSend = (address: string, record: FeedbackRecord) => Promise<unknown>;

export const notSetUp = "Feedback isn't set up in this copy of Framewick Studio.";

export const installKey = "quillary.install";
export const contactKey = "quillary.feedback.contact";
export const checksKey = "quillary.tester.checks";

const validInstall = /^[A-Za-z0-9_-]{16,64}$/;

function randomHex(bytes: number): string {
  const b = crypto.getRandomValues(new Uint8Array(bytes));
  return Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
}

/** The anonymous install id, made once and kept. */
export function installId(storage: Storage | undefined): string {
  let stored: string | null = null;
  try {
    stored = storage?.getItem(installKey) ?? null;
  } catch {
    stored = null;
  }
  if (stored !== null && validInstall.test(stored)) return stored;
  const made = randomHex(18);
  try {
    storage?.setItem(installKey, made);
  } catch {
    // A new id next time.
  }
  return made;
}

export function platformName(userAgent: string = typeof navigator === "undefined" ? "" : navigator.userAgent): string {
  if (/mac/i.test(userAgent)) return "macOS";
  if (userAgent.includes("Windows")) return "Windows";
  if (userAgent.includes("Linux")) return "Linux";
  return "other";
}

export interface FeedbackContext {
  address: string;
  configured: boolean;
  storage: () => Storage | undefined;
  send: FeedbackSend;
}

/** Sends one note or crash report; fails with the "not set up" sentence when the build has no address. */
export async function submitFeedback(ctx: FeedbackContext, kind: FeedbackKind, text: string, contact?: string): Promise<void> {
  if (!ctx.configured) throw new Error(notSetUp);
  const record: FeedbackRecord = { kind, text, version: appVersion, platform: platformName(), install: installId(ctx.storage()) };
  if (contact) record.contact = contact;
  await ctx.send(ctx.address, record);
}

/** The text of a note: what happened, then the steps when there are any. */
export function feedbackText(what: string, steps: string): string {
  const s = steps.trim();
  return s === "" ? what.trim() : `${what.trim()}\n\nSteps:\n${s}`;
}

export const feedbackFailure = (error: unknown): string =>
  String(error instanceof Error ? error.message : error).includes("rate_limited")
    ? "That's a lot for one day. Try again tomorrow."
    : "Couldn't send just now. Check the connection and try again.";

export interface TesterTask {
  id: string;
  title: string;
  hint: string;
}

export const testerTasks: readonly TesterTask[] = [
  { id: "write", title: "Write a scene", hint: "Start a scene heading with INT. or EXT., then let Enter carry you through action, a character and dialogue." },
  { id: "tab", title: "Tab through the elements", hint: "On an empty line, press Tab a few times, then Shift-Tab. Try a parenthetical." },
  { id: "import", title: "Bring in a script", hint: "File › Open or Import… with a PDF, Final Draft or Fountain file." },
  { id: "breakdown", title: "Tag a breakdown", hint: "Plan › Breakdown, then select words in a scene and tag them." },
  { id: "schedule", title: "Plan a shoot day", hint: "Plan › Stripboard: drag strips, add a day break." },
  { id: "callsheet", title: "Make a call sheet", hint: "Shoot › Call Sheets, then export the PDF." },
  { id: "export", title: "Export the script", hint: "File › Export as PDF, and check the pages look right." },
  { id: "phone", title: "Pair a phone (optional)", hint: "File › People and Devices…, then scan the code with the companion app." },
];

export type TesterChecks = Record<string, { done: boolean; note: string }>;

export function loadTesterChecks(storage: Storage | undefined): TesterChecks {
  try {
    const v: unknown = JSON.parse(storage?.getItem(checksKey) ?? "{}");
    if (typeof v !== "object" || v === null || Array.isArray(v)) return {};
    const out: TesterChecks = {};
    for (const task of testerTasks) {
      const c = (v as Record<string, unknown>)[task.id];
      if (typeof c !== "object" || c === null) continue;
      const r = c as Record<string, unknown>;
      out[task.id] = { done: r.done === true, note: typeof r.note === "string" ? r.note.slice(0, 400) : "" };
    }
    return out;
  } catch {
    return {};
  }
}

export function storeTesterChecks(storage: Storage | undefined, checks: TesterChecks): void {
  try {
    storage?.setItem(checksKey, JSON.stringify(checks));
  } catch {
    // Kept in the panel until it closes.
  }
}

/** The checklist can go when a task is ticked or a note has text. */
export const canSendChecklist = (checks: TesterChecks): boolean =>
  testerTasks.some((t) => checks[t.id]?.done || (checks[t.id]?.note ?? "").trim() !== "");

export function checklistText(checks: TesterChecks): string {
  const lines = testerTasks.map((t) => {
    const c = checks[t.id];
    const note = (c?.note ?? "").trim();
    return `${c?.done ? "[x]" : "[ ]"} ${t.title}${note ? `: ${note}` : ""}`;
  });
  return ["Tester checklist", ...lines].join("\n");
}

/** One request to the cloud's feedback function over its HTTP interface; the server's error text on failure. */
export const postFeedbackOnce: FeedbackSend = async (address, record) => {
  const response = await fetch(`${address}/api/mutation`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ path: "feedback:send", args: record, format: "json" }),
  });
  const answer = (await response.json().catch(() => null)) as { status?: string; errorMessage?: string } | null;
  if (!response.ok || answer?.status !== "success") throw new Error(answer?.errorMessage ?? `The cloud answered ${response.status}`);
};
