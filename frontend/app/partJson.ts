// JSON text of a stored part that reuses, field by field, the text of its last write: records are
// never changed in place, so a field that is the same value as last time has the same text. The
// result is always exactly what JSON.stringify gives.

type Fields = Map<string, { value: unknown; text: string | undefined }>;

/** A writer of parts' JSON text that remembers, per storage key, the text of each top-level field. */
export function partJsonWriter(): (key: string, value: unknown) => string {
  const last = new Map<string, Fields>();
  return (key, value) => {
    if (value === null || typeof value !== "object" || Array.isArray(value) || typeof (value as { toJSON?: unknown }).toJSON === "function") {
      last.delete(key);
      return JSON.stringify(value);
    }
    const before = last.get(key);
    const now: Fields = new Map();
    let out = "";
    for (const [name, field] of Object.entries(value)) {
      const kept = before?.get(name);
      const text = kept !== undefined && kept.value === field ? kept.text : JSON.stringify(field);
      now.set(name, { value: field, text });
      // Fields JSON leaves out (undefined, functions, symbols) have no text.
      if (text === undefined) continue;
      out += (out ? "," : "") + JSON.stringify(name) + ":" + text;
    }
    last.set(key, now);
    return "{" + out + "}";
  };
}
