// Sunrise and sunset cases by device time zone, shared by the Node and browser runs.

const london = [51.5074, -0.1278] as const;
const newYork = [40.7128, -74.006] as const;
const delhi = [28.6139, 77.209] as const;
const auckland = [-36.8485, 174.7633] as const;

/** Device zone, date, place, sunrise, sunset. */
export const sunTimeCases: [string, string, readonly [number, number], string, string][] = [
  ["Europe/London", "2025-06-21", london, "4:43 AM", "9:22 PM"],
  ["UTC", "2025-06-21", london, "3:43 AM", "8:22 PM"],
  ["America/New_York", "2025-12-21", newYork, "7:17 AM", "4:32 PM"],
  ["Asia/Kolkata", "2025-06-21", delhi, "5:24 AM", "7:22 PM"],
  ["Pacific/Auckland", "2025-06-21", auckland, "7:34 AM", "5:12 PM"],
  ["Pacific/Auckland", "2025-12-21", auckland, "5:58 AM", "8:40 PM"],
  // Summer time begins in London on 2025-03-30: the offset at noon counts.
  ["Europe/London", "2025-03-29", london, "5:42 AM", "6:29 PM"],
  ["Europe/London", "2025-03-30", london, "6:39 AM", "7:30 PM"],
  // A place is shown in the device's zone, not its own.
  ["America/New_York", "2025-06-21", london, "11:43 PM", "4:22 PM"],
];
