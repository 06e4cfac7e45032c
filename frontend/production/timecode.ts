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
