// The release notes the app carries, and the reading of them into sections.
import { feedbackConfigured } from "./feedback";
import { appVersion } from "./version";

/** What the notes say of feedback and crash reports: what this copy does, sent or not. */
function feedbackItems(sends: boolean): string {
  return sends
    ? `- Send Feedback… in the Help menu reaches us in two clicks, and the tester checklist keeps your notes as you go.
- When something goes wrong, the app offers to send the technical details, with your script's lines and your folders taken out first.`
    : `- The tester checklist keeps your notes as you go. This copy of Framewick Studio sends no feedback, so Send Feedback… in the Help menu stays off.
- When something goes wrong, your work stays saved. This copy sends no crash reports: the technical details never leave your computer.`;
}

/** The release notes of a copy that sends feedback and crash reports, or of one that sends none. */
export const releaseNotesText = (sendsFeedback: boolean): string => `# What's new in Framewick Studio

The changes of each version, newest first. Thank you for trying them out and telling us how they feel.

## 0.2.1

- Backups can now go to a folder of your choice, as PDF, Final Draft, Fountain or the whole project, once a day or as often as every ten minutes.
- Updates arrive signed and are checked before they are installed; Help › Check for Updates… looks right away.
${feedbackItems(sendsFeedback)}
- The Backups panel shows where your copies go and when the last one was made, and says plainly when one didn't go through.

## 0.2.0

- Write with the industry's page layout: scene headings, action, characters, parentheticals, dialogue and transitions.
- Enter and Tab move you from one element to the next as you write.
- Open PDF, Final Draft and Fountain scripts, and export them again as PDF, Final Draft or Fountain.
- Revisions in colour, with revised pages marked and locked page numbers.
- Breakdowns, a stripboard and call sheets for planning the shoot.
- Your project saves as you write and keeps earlier versions you can go back to.
- Work together on one script over your local network.
`;

/** The notes built into this copy. */
export const builtInReleaseNotes = releaseNotesText(feedbackConfigured());

export interface ReleaseSection {
  version: string;
  items: string[];
}

const itemLine = /^\s*[-*]\s+(.*)$/;

/** The sections of release notes, newest first; sections without items are left out. */
export function releaseNotes(text: string = builtInReleaseNotes): ReleaseSection[] {
  const parts = text.split(/^(?=## )/m).filter((part) => part.startsWith("## "));
  const sections: ReleaseSection[] = [];
  for (const part of parts) {
    const [first, ...rest] = part.split(/\r?\n/);
    const items = rest.flatMap((line) => {
      const m = itemLine.exec(line);
      const item = m ? m[1].trim() : "";
      return item === "" ? [] : [item];
    });
    if (items.length > 0) sections.push({ version: first.slice(3).trim(), items });
  }
  return sections;
}

export const whatsNewSeenKey = "quillary.whatsnew.seen";

function decideWhatsNew(storage: Storage | undefined, version: string, notes: string): boolean {
  let seen: string | null = null;
  try {
    seen = storage?.getItem(whatsNewSeenKey) ?? null;
  } catch {
    seen = null;
  }
  if (seen === version) return false;
  try {
    storage?.setItem(whatsNewSeenKey, version);
  } catch {
    // Offered again next time.
  }
  return seen !== null && releaseNotes(notes).some((s) => s.version === version);
}

let decided: boolean | null = null;

/** Whether What's new opens at this start: decided once, so a second call (strict mode) gives the same answer. */
export function shouldShowWhatsNew(storage: () => Storage | undefined, version: string = appVersion, notes: string = builtInReleaseNotes): boolean {
  if (decided === null) decided = decideWhatsNew(storage(), version, notes);
  return decided;
}

/** Forgets this start's decision, for tests. */
export function resetWhatsNewDecision(): void {
  decided = null;
}
