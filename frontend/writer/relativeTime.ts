// How long ago a moment was, in words.

const minute = 60_000;

export function relativeTime(at: number, now: number): string {
  const m = Math.round((now - at) / minute);
  if (m < 2) return "just now";
  if (m < 60) return `${m} minutes ago`;
  const h = Math.round(m / 60);
  if (h < 24) return h === 1 ? "an hour ago" : `${h} hours ago`;
  const d = Math.round(h / 24);
  return d === 1 ? "yesterday" : `${d} days ago`;
}
