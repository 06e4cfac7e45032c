// Values a peer put into a shared document, read by their type: a peer's update can hold anything the
// document's encoding carries (null, big integers, bytes, nested shared types), so the readers take
// only plain JSON values and let everything else count as absent.

export type PlainRecord = Record<string, unknown>;

// Objects already found to be plain JSON: a shared document hands back the same object on every read.
const plain = new WeakSet<object>();

// Decoding a peer's object whose key is "__proto__" sets that object's prototype, to null or to
// another object: only objects with the ordinary prototype are plain.
const isPlainObject = (v: object): boolean => Object.getPrototypeOf(v) === Object.prototype;

/** Whether a value is JSON all the way down: null, booleans, finite numbers, texts, arrays, plain objects. */
export function isJsonValue(value: unknown): boolean {
  if (typeof value === "object" && value !== null && plain.has(value)) return true;
  const stack: unknown[] = [value];
  const seen: object[] = [];
  while (stack.length) {
    const v = stack.pop();
    if (v === null || typeof v === "string" || typeof v === "boolean") continue;
    if (typeof v === "number") {
      if (!Number.isFinite(v)) return false;
      continue;
    }
    if (typeof v !== "object") return false;
    if (plain.has(v)) continue;
    if (Array.isArray(v)) {
      if (Object.getPrototypeOf(v) !== Array.prototype) return false;
      for (let i = 0; i < v.length; i++) stack.push(v[i]);
    } else if (isPlainObject(v)) {
      for (const key of Object.keys(v)) stack.push((v as PlainRecord)[key]);
    } else return false;
    seen.push(v);
  }
  for (const v of seen) plain.add(v);
  return true;
}

/** A plain JSON object (not an array), or null. */
export const jsonRecord = (value: unknown): PlainRecord | null =>
  typeof value === "object" && value !== null && !Array.isArray(value) && isJsonValue(value) ? (value as PlainRecord) : null;

/** A finite number, or undefined. */
export const finiteNumber = (value: unknown): number | undefined =>
  typeof value === "number" && Number.isFinite(value) ? value : undefined;
