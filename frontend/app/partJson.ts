// JSON text of a stored part that reuses the text of what did not change since its last write:
// records are never changed in place, so a top-level field that is the same value as last time,
// or a record in a list that is the same object, has the same text. The result is always exactly
// what JSON.stringify gives.

type Fields = Map<string, { value: unknown; text: string | undefined }>;

const isRecord = (v: unknown): v is object => v !== null && typeof v === "object";
const ownJson = (v: object) => typeof (v as { toJSON?: unknown }).toJSON === "function";

/** A writer of parts' JSON text that remembers, per storage key, the text of each top-level field, and each listed record's. */
export function partJsonWriter(): (key: string, value: unknown) => string {
  const last = new Map<string, Fields>();
  // The text of each record met in a list, by the record itself; it goes with the record.
  const records = new WeakMap<object, string>();

  /** A list's text from its records' texts; undefined when an item needs JSON.stringify's own pass. */
  const listText = (list: readonly unknown[]): string | undefined => {
    let out = "";
    for (let i = 0; i < list.length; i++) {
      const item = list[i];
      let text: string | undefined;
      if (isRecord(item) && !Array.isArray(item)) {
        if (ownJson(item)) return undefined;
        text = records.get(item);
        if (text === undefined) records.set(item, (text = JSON.stringify(item)));
      } else if (item === undefined || typeof item === "function" || typeof item === "symbol") text = "null";
      else if (isRecord(item) && ownJson(item)) return undefined;
      else text = JSON.stringify(item);
      out += (i ? "," : "") + text;
    }
    return "[" + out + "]";
  };

  const fieldText = (field: unknown): string | undefined =>
    (Array.isArray(field) && !ownJson(field) && listText(field)) || JSON.stringify(field);

  return (key, value) => {
    if (!isRecord(value) || Array.isArray(value) || ownJson(value)) {
      last.delete(key);
      return JSON.stringify(value);
    }
    const before = last.get(key);
    const now: Fields = new Map();
    let out = "";
    for (const [name, field] of Object.entries(value)) {
      const was = before?.get(name);
      const text = was !== undefined && was.value === field ? was.text : fieldText(field);
      now.set(name, { value: field, text });
      // Fields JSON leaves out (undefined, functions, symbols) have no text.
      if (text === undefined) continue;
      out += (out ? "," : "") + JSON.stringify(name) + ":" + text;
    }
    last.set(key, now);
    return "{" + out + "}";
  };
}
