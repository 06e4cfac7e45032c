// Notices: one line of text that any part of the front end shows through the window event.
export { noticeEvent, sendNotice } from "./editorCommand";

export const noticeLimit = 300;

export const cutNotice = (detail: unknown): string => String(detail ?? "").slice(0, noticeLimit);
