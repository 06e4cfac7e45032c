// Packages built by tests and benchmarks in shapes a writing program would never make.
import { deflateSync, strToU8 } from "fflate";

interface ZipShape {
  /** The size the entry declares. */
  declared?: number;
  /** How many times the directory lists it. */
  listed?: number;
  stored?: boolean;
  /** Deflated bytes to store in place of the data's. */
  packed?: Uint8Array;
}

/** A ZIP of one entry, listed `listed` times in the directory, declaring `declared` bytes. */
export function zipOf(name: string, data: Uint8Array, { declared = data.length, listed = 1, stored = false, packed: given }: ZipShape = {}): Uint8Array {
  const packed = given ?? (stored ? data : deflateSync(data, { level: 1 }));
  const nameBytes = strToU8(name);
  const crc = crcOf(data);
  const local = new Uint8Array(30 + nameBytes.length);
  const lv = new DataView(local.buffer);
  lv.setUint32(0, 0x04034b50, true);
  lv.setUint16(4, 20, true);
  lv.setUint16(8, stored ? 0 : 8, true);
  lv.setUint32(14, crc, true);
  lv.setUint32(18, packed.length, true);
  lv.setUint32(22, declared, true);
  lv.setUint16(26, nameBytes.length, true);
  local.set(nameBytes, 30);
  const central = new Uint8Array(46 + nameBytes.length);
  const cv = new DataView(central.buffer);
  cv.setUint32(0, 0x02014b50, true);
  cv.setUint16(4, 20, true);
  cv.setUint16(6, 20, true);
  cv.setUint16(10, stored ? 0 : 8, true);
  cv.setUint32(16, crc, true);
  cv.setUint32(20, packed.length, true);
  cv.setUint32(24, declared, true);
  cv.setUint16(28, nameBytes.length, true);
  central.set(nameBytes, 46);
  const end = new Uint8Array(22);
  const ev = new DataView(end.buffer);
  ev.setUint32(0, 0x06054b50, true);
  ev.setUint16(8, listed, true);
  ev.setUint16(10, listed, true);
  ev.setUint32(12, central.length * listed, true);
  ev.setUint32(16, local.length + packed.length, true);
  const parts = [local, packed, ...Array.from({ length: listed }, () => central), end];
  const out = new Uint8Array(parts.reduce((sum, p) => sum + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

function crcOf(bytes: Uint8Array): number {
  let c = -1;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return (c ^ -1) >>> 0;
}


/**
 * One fixed-code deflate block of `length` copies of a byte: the byte, then copies of 258 bytes
 * at distance 1. Deflaters split their output into many blocks; this one never ends early.
 */
export function oneBlockDeflate(byte: number, length: number): Uint8Array {
  const out: number[] = [];
  let acc = 0;
  let count = 0;
  const bits = (value: number, n: number) => {
    acc |= value << count;
    count += n;
    while (count >= 8) {
      out.push(acc & 0xff);
      acc >>>= 8;
      count -= 8;
    }
  };
  // Huffman codes go most significant bit first.
  const code = (value: number, n: number) => {
    for (let k = n - 1; k >= 0; k--) bits((value >>> k) & 1, 1);
  };
  bits(1, 1); // last block
  bits(1, 2); // fixed codes
  code(0x30 + byte, 8);
  let left = length - 1;
  for (; left >= 258; left -= 258) {
    code(0xc5, 8); // length 258
    code(0, 5); // distance 1
  }
  for (; left > 0; left--) code(0x30 + byte, 8);
  code(0, 7); // end of block
  if (count > 0) out.push(acc & 0xff);
  return Uint8Array.from(out);
}

/** A small seeded generator, so a failing case can be run again. */
export function seededRandom(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** The processor time this process has used, in ms: the work done, whatever else the machine runs. */
export const cpuMs = (): number => {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1000;
};
