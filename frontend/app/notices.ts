// Notices: one line of text that any part of the front end can show through a window event.

export const noticeEvent = "quillary:notice";
export const noticeLimit = 300;

export function showNotice(text: string): void {
  if (typeof window === "undefined") return;
  window.dispatchEvent(new CustomEvent(noticeEvent, { detail: text }));
}

export const cutNotice = (detail: unknown): string => String(detail ?? "").slice(0, noticeLimit);
