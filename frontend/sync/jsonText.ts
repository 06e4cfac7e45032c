// JSON texts of plain values, remembered by identity: records never change in place, nor do the
// values a shared document hands back, so one value is turned into text once.
const texts = new WeakMap<object, string>();

export function jsonText(value: unknown): string {
  if (typeof value !== "object" || value === null) return JSON.stringify(value) ?? "undefined";
  let text = texts.get(value);
  if (text === undefined) {
    text = JSON.stringify(value);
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
