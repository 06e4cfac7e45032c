// Identifiers that production logic makes for its own records.

const shortSpace = 36 ** 4;
// The four characters after the time count on from a random start, so ids made
// in one millisecond never repeat (a batch of random ones would).
let shortSequence = Math.floor(Math.random() * shortSpace);

/** Prefix, "_", milliseconds in base 36 and four base-36 characters. */
export function shortId(prefix: string): string {
  shortSequence = (shortSequence + 1) % shortSpace;
  return `${prefix}_${Date.now().toString(36)}${shortSequence.toString(36).padStart(4, "0")}`;
}

let lastScheduleTime = 0;

/** "sched_" and the milliseconds in base 36; never the same moment twice. */
export function scheduleId(): string {
  lastScheduleTime = Math.max(Date.now(), lastScheduleTime + 1);
  return `sched_${lastScheduleTime.toString(36)}`;
}

/** The id of a new shoot day. */
export function dayId(): string {
  return shortId("day");
}

/** A `shortId` not yet among `taken`, drawn again on a clash; the new id joins `taken`. */
export function freshId(prefix: string, taken: Set<string>): string {
  let next = shortId(prefix);
  while (taken.has(next)) next = shortId(prefix);
  taken.add(next);
  return next;
}
