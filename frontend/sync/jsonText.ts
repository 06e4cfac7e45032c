// JSON texts of plain values, remembered by identity: records never change in place, nor do the
// values a shared document hands back, so one value is turned into text once.
const texts = new WeakMap<object, string>();

// What a value that has no JSON text (a peer's big integer, say) compares as: equal to no JSON text.
const unwritable = "\u0000";

const stringify = (value: unknown): string => {
  try {
    return JSON.stringify(value) ?? "undefined";
  } catch {
    return unwritable;
  }
};

export function jsonText(value: unknown): string {
  if (typeof value !== "object" || value === null) return stringify(value);
  let text = texts.get(value);
  if (text === undefined) {
    text = stringify(value);
    texts.set(value, text);
  }
  return text;
}

/** A deep copy through JSON. */
export const jsonCopy = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;

/** Sets a key of a map only when its JSON text differs. */
export function setIfChanged(map: { get(key: string): unknown; set(key: string, value: unknown): unknown }, key: string, value: unknown): void {
  if (jsonText(map.get(key)) !== jsonText(value)) map.set(key, value);
}

/** Plain code-unit order, the same on every device whatever its locale. */
export const compareText = (a: string, b: string): number => (a < b ? -1 : a > b ? 1 : 0);
