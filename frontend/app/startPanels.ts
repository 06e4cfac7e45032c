// The panels the app opens over the page, and the one it opens at start.
import { loadCrashRecord } from "./crashReports";
import { feedbackAddress, feedbackConfigured, postFeedbackOnce, type FeedbackContext } from "./feedback";
import { shouldShowWhatsNew } from "./releaseNotes";
import { browserStorage } from "./secureStorage";

export type Panel = "backups" | "whatsnew" | "feedback" | "checklist" | "crash";

export const feedbackContext: FeedbackContext = {
  address: feedbackAddress,
  configured: feedbackConfigured(),
  storage: browserStorage,
  send: postFeedbackOnce,
};

/** At start What's new goes first; otherwise a stored crash report is offered when feedback is set up. */
export const startPanel = (): Panel | null =>
  shouldShowWhatsNew(browserStorage) ? "whatsnew" : feedbackContext.configured && loadCrashRecord(browserStorage()) ? "crash" : null;
