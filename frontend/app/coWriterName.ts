// The co-writer name: plain browser storage, read on use; empty on any failure, and a failed
// write is ignored.
const key = "quillary.name";

export function storedCoWriterName(storage?: Storage): string {
  try {
    return (storage ?? localStorage).getItem(key) ?? "";
  } catch {
    return "";
  }
}

export function storeCoWriterName(name: string, storage?: Storage): void {
  try {
    (storage ?? localStorage).setItem(key, name);
  } catch {
    // the name stays for this window
  }
}
