// The choices and status lines the sharing screens show.
import type { Role } from "../sync/roles";
import { CloudDeviceUnreadable, SignInRequired } from "../sync/account";
import { ShareListFull, type ListedShareLink } from "./shareLinks";

export const roleChoices: readonly { role: Exclude<Role, "owner">; name: string; hint: string }[] = [
  { role: "writer", name: "Writer", hint: "Reads and edits the script and notes" },
  { role: "producer", name: "Producer", hint: "Reads the script; edits schedules, call sheets and shots" },
  // The assistant director has no budget, unlike the producer.
  { role: "assistant_director", name: "Assistant director", hint: "Reads the script; edits schedules, call sheets and shots, not the budget" },
  { role: "crew", name: "Crew", hint: "Call sheets and shot lists only, never the script" },
  { role: "read_only", name: "Read only", hint: "Reads the script and production, changes nothing" },
];

export const roleName = (role: string): string => roleChoices.find((c) => c.role === role)?.name ?? role;

export const shareDurations: readonly { days: number; label: string }[] = [
  { days: 7, label: "1 week" },
  { days: 30, label: "30 days" },
  { days: 90, label: "90 days" },
  { days: 365, label: "1 year" },
];

export const shortDate = (ms: number): string => new Date(ms).toLocaleDateString(undefined, { month: "short", day: "numeric", year: "numeric" });

export function shareStatusText(link: Pick<ListedShareLink, "active" | "views" | "expiresAt">, now: number = Date.now()): string {
  if (!link.active) return link.expiresAt <= now ? "Expired" : "Turned off";
  const opened = link.views === 0 ? "Not opened yet" : `Opened ${link.views} ${link.views === 1 ? "time" : "times"}`;
  return `${opened} · until ${shortDate(link.expiresAt)}`;
}

/** The names of the recipients field: split at line breaks and commas, trimmed, empty ones dropped. */
export const recipientList = (text: string): string[] =>
  text
    .split(/[\n,]/)
    .map((n) => n.trim())
    .filter(Boolean);

export const makeLinkLabel = (busy: boolean, names: number): string => (busy ? "Making…" : names > 1 ? `Make ${names} links` : "Make link");

/** An action's failure as one line: its own message when it is about size or says what happened, else the general one. */
export const shareFailure = (error: unknown): string => {
  if (error instanceof ShareListFull || error instanceof CloudDeviceUnreadable || error instanceof SignInRequired) return error.message;
  const message = error instanceof Error ? error.message : String(error);
  return /too large/i.test(message) ? message : "That didn't go through. Check your connection and try again.";
};

export const pairingHelp = "Scan this with Framewick Studio on the phone. It carries only what this role may see and lets a device in until you remove it below.";

export interface OnSetState {
  session: { projectName: string; status: "connecting" | "connected" | "offline" } | null;
  running: boolean;
  connected: number;
  cloudStatus: "off" | "connecting" | "live" | "offline";
  cloudPeople: number;
}

/** The status bar's line about live sharing; empty when nothing is shared. */
export function onSetLine(s: OnSetState): string {
  if (s.session) return `Writing with ${s.session.projectName}${s.session.status === "connected" ? "" : s.session.status === "connecting" ? " · connecting" : " · offline"}`;
  if (s.running) return `On set · ${s.connected}${s.cloudStatus === "live" ? " · cloud" : ""}`;
  if (s.cloudStatus === "live") return `Live in the cloud${s.cloudPeople ? ` · ${s.cloudPeople} here` : ""}`;
  if (s.cloudStatus === "connecting") return "Connecting to the cloud…";
  if (s.cloudStatus === "offline") return "Cloud offline · saved here";
  return "";
}
