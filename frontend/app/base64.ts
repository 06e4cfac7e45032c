// Standard base64 with padding, the form binary data takes across the bridge.

const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value, first in the low byte: one table look-up writes two.
let pairs: Uint16Array | undefined;
function pairTable(): Uint16Array {
  if (!pairs) {
    pairs = new Uint16Array(4096);
    for (let i = 0; i < 4096; i++) pairs[i] = alphabet.charCodeAt(i >> 6) | (alphabet.charCodeAt(i & 63) << 8);
  }
  return pairs;
}

const ascii = new TextDecoder("latin1");

/** Encodes bytes into a buffer of ASCII codes read as one string: no string is built character by character. */
export function bytesToBase64(bytes: Uint8Array): string {
  const table = pairTable();
  const whole = bytes.length - (bytes.length % 3);
  const out = new Uint8Array(((bytes.length + 2) / 3 | 0) * 4);
  // Two characters per 16-bit store, in the machine's byte order.
  const little = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;
  const view = new DataView(out.buffer);
  if (little) {
    const words = new Uint16Array(out.buffer, 0, (whole / 3) * 2);
    for (let i = 0, k = 0; i < whole; i += 3, k += 2) {
      const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
      words[k] = table[n >> 12];
      words[k + 1] = table[n & 4095];
    }
  } else {
    for (let i = 0, k = 0; i < whole; i += 3, k += 4) {
      const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
      view.setUint16(k, table[n >> 12], true);
      view.setUint16(k + 2, table[n & 4095], true);
    }
  }
  const rest = bytes.length - whole;
  if (rest) {
    const n = (bytes[whole] << 16) | (rest === 2 ? bytes[whole + 1] << 8 : 0);
    const k = (whole / 3) * 4;
    out[k] = alphabet.charCodeAt(n >> 18);
    out[k + 1] = alphabet.charCodeAt((n >> 12) & 63);
    out[k + 2] = rest === 2 ? alphabet.charCodeAt((n >> 6) & 63) : 61;
    out[k + 3] = 61;
  }
  // Every byte is ASCII, which this decoder reads unchanged.
  return ascii.decode(out);
}

/** Decodes standard base64; throws on text that is not base64. */
export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}
