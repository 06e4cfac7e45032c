// Clock texts: "7:00 AM" on a 12-hour clock or "19:00" on a 24-hour clock.

const clockText = /^(\d{1,2}):(\d{2})\s*([ap]m)?$/i;
const day = 24 * 60;

/** The clock text `minutes` later, wrapping round midnight; other text comes back unchanged. */
export function addMinutesToClock(text: string, minutes: number): string {
  const m = clockText.exec(text.trim());
  if (!m) return text;
  const hour = Number(m[1]);
  const meridiem = m[3]?.toUpperCase();
  const start = (meridiem === undefined ? hour : (hour % 12) + (meridiem === "PM" ? 12 : 0)) * 60 + Number(m[2]);
  const total = (((start + Math.round(minutes)) % day) + day) % day;
  const h = Math.floor(total / 60);
  const mm = String(total % 60).padStart(2, "0");
  if (meridiem === undefined) return `${h}:${mm}`;
  return `${h % 12 === 0 ? 12 : h % 12}:${mm} ${h < 12 ? "AM" : "PM"}`;
}

const two = (n: number) => String(n).padStart(2, "0");

/** Today's date on the device's calendar, as YYYY-MM-DD. */
export const localDateText = (now: Date = new Date()): string => `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;

/** The device's clock time, as 24-hour "HH:MM". */
export const localClockText = (now: Date = new Date()): string => `${two(now.getHours())}:${two(now.getMinutes())}`;
