// ZIP packages: listing their entries and reading a few of them as text, inflated size capped.
import { unzipSync } from "fflate";
import { ImportError, tooLargeMessage } from "./importError";

/** The most bytes one package entry may declare; inflation stops at the declared size. */
export const maxEntryBytes = 64 * 1024 * 1024;

export const packageMessages = {
  tooLarge: tooLargeMessage,
  damaged: "That file looks damaged: it couldn't be unpacked.",
} as const;

/** The entry names of a package; fails with ImportError when it cannot be listed. */
export function packageEntries(bytes: Uint8Array): string[] {
  const names: string[] = [];
  try {
    unzipSync(bytes, {
      filter: (file) => {
        names.push(file.name);
        return false;
      },
    });
  } catch {
    throw new ImportError(packageMessages.damaged);
  }
  return names;
}

/**
 * The named entries of a package as UTF-8 text; names not in the package are left out. An entry
 * declaring more than the cap is refused, and none inflates past what it declares.
 */
export function entryTexts(bytes: Uint8Array, entries: readonly string[]): Map<string, string> {
  const wanted = new Set(entries);
  let files: Record<string, Uint8Array>;
  try {
    files = unzipSync(bytes, {
      filter: (file) => {
        if (!wanted.has(file.name)) return false;
        if (file.originalSize > maxEntryBytes) throw new ImportError(packageMessages.tooLarge);
        return true;
      },
    });
  } catch (error) {
    if (error instanceof ImportError) throw error;
    throw new ImportError(packageMessages.damaged);
  }
  const out = new Map<string, string>();
  const decoder = new TextDecoder("utf-8");
  for (const name of entries) if (files[name] !== undefined) out.set(name, decoder.decode(files[name]));
  return out;
}

/** One package entry as UTF-8 text. */
export function entryText(bytes: Uint8Array, entry: string): string {
  return entryTexts(bytes, [entry]).get(entry) ?? "";
}
