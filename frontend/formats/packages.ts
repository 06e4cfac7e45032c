// ZIP packages: listing their entries and reading a few of them as text, each inflated once, no
// further than it declares, and checked against its CRC.
import { Inflate } from "fflate";
import { ImportError, tooLargeMessage } from "./importError";

/** The most bytes one package entry may declare; inflation stops at the declared size. */
export const maxEntryBytes = 64 * 1024 * 1024;
/** The most entries a package may list. */
export const maxPackageEntries = 65_535;

export const packageMessages = {
  tooLarge: tooLargeMessage,
  damaged: "That file looks damaged: it couldn't be unpacked.",
} as const;

interface ZipEntry {
  name: string;
  flags: number;
  method: number;
  crc: number;
  packed: number;
  size: number;
  offset: number;
}

const damaged = (): never => {
  throw new ImportError(packageMessages.damaged);
};

const u16 = (b: Uint8Array, at: number): number => b[at] | (b[at + 1] << 8);
const u32 = (b: Uint8Array, at: number): number => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) + b[at + 3] * 0x1000000;
const u64 = (b: Uint8Array, at: number): number => u32(b, at) + u32(b, at + 4) * 0x100000000;

function need(bytes: Uint8Array, at: number, length: number): void {
  if (at < 0 || at + length > bytes.length) damaged();
}

/** Where the end-of-directory record starts, searched back over the longest comment. */
function endRecord(bytes: Uint8Array): number {
  const last = Math.max(0, bytes.length - 22 - 0xffff);
  for (let at = bytes.length - 22; at >= last; at--) if (u32(bytes, at) === 0x06054b50) return at;
  return damaged();
}

/** The central directory's entries, in their order. */
function directory(bytes: Uint8Array): ZipEntry[] {
  const end = endRecord(bytes);
  let count = u16(bytes, end + 10);
  let at = u32(bytes, end + 16);
  if (count === 0xffff || at === 0xffffffff) {
    const locator = end - 20;
    need(bytes, locator, 20);
    if (u32(bytes, locator) !== 0x07064b50) damaged();
    const record = u64(bytes, locator + 8);
    need(bytes, record, 56);
    if (u32(bytes, record) !== 0x06064b50) damaged();
    count = u64(bytes, record + 32);
    at = u64(bytes, record + 48);
  }
  if (count > maxPackageEntries) throw new ImportError(packageMessages.tooLarge);
  const entries: ZipEntry[] = [];
  const utf8 = new TextDecoder("utf-8");
  for (let k = 0; k < count; k++) {
    need(bytes, at, 46);
    if (u32(bytes, at) !== 0x02014b50) damaged();
    const flags = u16(bytes, at + 8);
    const nameLength = u16(bytes, at + 28);
    const extraLength = u16(bytes, at + 30);
    const next = at + 46 + nameLength + extraLength + u16(bytes, at + 32);
    need(bytes, at, next - at);
    const nameBytes = bytes.subarray(at + 46, at + 46 + nameLength);
    // Names are UTF-8 when the writer says so, else read byte for byte.
    let name = "";
    if (flags & 0x800) name = utf8.decode(nameBytes);
    else for (const b of nameBytes) name += String.fromCharCode(b);
    const entry: ZipEntry = {
      name,
      flags,
      method: u16(bytes, at + 10),
      crc: u32(bytes, at + 16) >>> 0,
      packed: u32(bytes, at + 20),
      size: u32(bytes, at + 24),
      offset: u32(bytes, at + 42),
    };
    readLargeSizes(bytes, at + 46 + nameLength, extraLength, entry);
    entries.push(entry);
    at = next;
  }
  return entries;
}

/** The 64-bit sizes and offset of an entry whose 32-bit fields are full. */
function readLargeSizes(bytes: Uint8Array, from: number, length: number, entry: ZipEntry): void {
  if (entry.size !== 0xffffffff && entry.packed !== 0xffffffff && entry.offset !== 0xffffffff) return;
  for (let at = from; at + 4 <= from + length; ) {
    const id = u16(bytes, at);
    const size = u16(bytes, at + 2);
    if (id === 1) {
      let field = at + 4;
      const take = (): number => {
        if (field + 8 > at + 4 + size) damaged();
        const value = u64(bytes, field);
        field += 8;
        return value;
      };
      if (entry.size === 0xffffffff) entry.size = take();
      if (entry.packed === 0xffffffff) entry.packed = take();
      if (entry.offset === 0xffffffff) entry.offset = take();
      return;
    }
    at += 4 + size;
  }
}

// CRC-32 tables for four bytes at a time: table k holds the CRC of a byte followed by k zero bytes.
const crcTables = (() => {
  const t = new Int32Array(1024);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c;
  }
  for (let n = 0; n < 256; n++) for (let k = 1; k < 4; k++) t[k * 256 + n] = t[(t[(k - 1) * 256 + n] & 0xff)] ^ (t[(k - 1) * 256 + n] >>> 8);
  return t;
})();

/** The CRC-32 of some bytes, as ZIP records it. */
export function crc32(bytes: Uint8Array): number {
  const t = crcTables;
  let c = -1;
  let i = 0;
  for (const stop = bytes.length - 3; i < stop; i += 4) {
    c ^= bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24);
    c = t[768 + (c & 0xff)] ^ t[512 + ((c >>> 8) & 0xff)] ^ t[256 + ((c >>> 16) & 0xff)] ^ t[c >>> 24];
  }
  for (; i < bytes.length; i++) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}

/** Compressed bytes fed to the inflater at a time, so a lying entry is stopped soon after its size. */
const inflateStep = 16384;

/** Deflated data inflated to exactly `size` bytes; anything more or less is damage. */
function inflateExactly(packed: Uint8Array, size: number): Uint8Array {
  const out = new Uint8Array(size);
  let filled = 0;
  let over = false;
  let ended = false;
  const inflater = new Inflate((chunk, final) => {
    if (filled + chunk.length > size) over = true;
    else {
      out.set(chunk, filled);
      filled += chunk.length;
    }
    if (final) ended = true;
  });
  try {
    for (let at = 0; at < packed.length && !over; at += inflateStep) {
      const stop = Math.min(packed.length, at + inflateStep);
      inflater.push(packed.subarray(at, stop), stop === packed.length);
    }
  } catch {
    damaged();
  }
  if (over || !ended || filled !== size) damaged();
  return out;
}

/** One entry's bytes, read from its local header and checked. */
function entryBytes(bytes: Uint8Array, entry: ZipEntry): Uint8Array {
  if (entry.size > maxEntryBytes) throw new ImportError(packageMessages.tooLarge);
  if (entry.flags & 1) damaged(); // encrypted
  need(bytes, entry.offset, 30);
  if (u32(bytes, entry.offset) !== 0x04034b50) damaged();
  const start = entry.offset + 30 + u16(bytes, entry.offset + 26) + u16(bytes, entry.offset + 28);
  need(bytes, start, entry.packed);
  const packed = bytes.subarray(start, start + entry.packed);
  let data: Uint8Array;
  if (entry.method === 0) data = entry.packed === entry.size ? packed : damaged();
  else if (entry.method === 8) data = inflateExactly(packed, entry.size);
  else return damaged();
  if (crc32(data) !== entry.crc) damaged();
  return data;
}

/** The entry names of a package; fails with ImportError when it cannot be listed. */
export function packageEntries(bytes: Uint8Array): string[] {
  return directory(bytes).map((entry) => entry.name);
}

/**
 * The named entries of a package as UTF-8 text; names not in the package are left out. Each is
 * read once (the first of a name listed twice); an entry declaring more than the cap is refused.
 */
export function entryTexts(bytes: Uint8Array, entries: readonly string[]): Map<string, string> {
  const wanted = new Set(entries);
  const found = new Map<string, ZipEntry>();
  for (const entry of directory(bytes)) if (wanted.has(entry.name) && !found.has(entry.name)) found.set(entry.name, entry);
  const out = new Map<string, string>();
  const decoder = new TextDecoder("utf-8");
  for (const name of entries) {
    const entry = found.get(name);
    if (entry !== undefined && !out.has(name)) out.set(name, decoder.decode(entryBytes(bytes, entry)));
  }
  return out;
}

/** One package entry as UTF-8 text. */
export function entryText(bytes: Uint8Array, entry: string): string {
  return entryTexts(bytes, [entry]).get(entry) ?? "";
}
