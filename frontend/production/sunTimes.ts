// Sunrise and sunset by the solar calculator's equations, shown in the device's
// own time zone.

export interface SunTimes {
  sunrise: string;
  sunset: string;
}

const datePattern = /^(\d{4})-(\d{2})-(\d{2})$/;
const rad = Math.PI / 180;
const sin = (deg: number) => Math.sin(deg * rad);
const cos = (deg: number) => Math.cos(deg * rad);
const day = 24 * 60;

function clock12(minutes: number): string {
  const total = ((Math.round(minutes) % day) + day) % day;
  const h = Math.floor(total / 60);
  return `${h % 12 === 0 ? 12 : h % 12}:${String(total % 60).padStart(2, "0")} ${h < 12 ? "AM" : "PM"}`;
}

/** Sunrise and sunset for a date (YYYY-MM-DD) and place, as 12-hour clock texts, or null. */
export function sunTimes(date: string, latitude: number, longitude: number): SunTimes | null {
  const m = datePattern.exec(date);
  if (!m || !Number.isFinite(latitude) || !Number.isFinite(longitude)) return null;
  if (Math.abs(latitude) > 90 || Math.abs(longitude) > 180) return null;
  const [year, month, dayOfMonth] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const noonUtc = Date.UTC(year, month - 1, dayOfMonth, 12);
  const t = (noonUtc / 86_400_000 + 2440587.5 - 2451545) / 36525;

  const l0 = (280.46646 + t * (36000.76983 + 0.0003032 * t)) % 360;
  const anomaly = 357.52911 + t * (35999.05029 - 0.0001537 * t);
  const e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
  const centre =
    sin(anomaly) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
    sin(2 * anomaly) * (0.019993 - 0.000101 * t) +
    sin(3 * anomaly) * 0.000289;
  const omega = 125.04 - 1934.136 * t;
  const lambda = l0 + centre - 0.00569 - 0.00478 * sin(omega);
  const epsilon = 23 + (26 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60) / 60 + 0.00256 * cos(omega);
  const declination = Math.asin(sin(epsilon) * sin(lambda)) / rad;

  const y = Math.tan((epsilon / 2) * rad) ** 2;
  const equationOfTime =
    4 *
    ((y * sin(2 * l0) -
      2 * e * sin(anomaly) +
      4 * e * y * sin(anomaly) * cos(2 * l0) -
      0.5 * y * y * sin(4 * l0) -
      1.25 * e * e * sin(2 * anomaly)) /
      rad);

  const cosH = (cos(90.833) - sin(latitude) * sin(declination)) / (cos(latitude) * cos(declination));
  if (!(cosH >= -1 && cosH <= 1)) return null;
  const hourAngle = Math.acos(cosH) / rad;
  const noon = 720 - 4 * longitude - equationOfTime;
  // The device's offset from UTC at noon local time on that date.
  const offset = -new Date(year, month - 1, dayOfMonth, 12).getTimezoneOffset();
  return { sunrise: clock12(noon - 4 * hourAngle + offset), sunset: clock12(noon + 4 * hourAngle + offset) };
}
