// Timecode "HH:MM:SS:FF" (or with a semicolon before the frames).

const timecodePattern = /^(\d{2}):([0-5]\d):([0-5]\d)[:;](\d{2})$/;

/** The frame count of a timecode at the given rate, or null. */
export function parseTimecode(text: string, rate = 24): number | null {
  const m = timecodePattern.exec(text.trim());
  if (!m) return null;
  const [hours, minutes, seconds, frames] = [m[1], m[2], m[3], m[4]].map(Number);
  if (frames >= rate) return null;
  return ((hours * 60 + minutes) * 60 + seconds) * rate + frames;
}

const pad2 = (n: number) => String(n).padStart(2, "0");

/** A frame count written as "HH:MM:SS:FF" at the given rate; hours may pass 99. */
export function formatTimecode(frames: number, rate = 24): string {
  const f = Math.max(0, Math.round(frames) || 0);
  const hours = Math.floor(f / (rate * 3600));
  const minutes = Math.floor(f / (rate * 60)) % 60;
  const seconds = Math.floor(f / rate) % 60;
  return `${pad2(hours)}:${pad2(minutes)}:${pad2(seconds)}:${pad2(f % rate)}`;
}
