import { describe, expect, it, vi } from "vitest";
import { Inflate, strToU8, zipSync } from "fflate";
import { DocumentError } from "../model";
import { readCeltx } from "./celtx";
import { readDocx } from "./docx";
import { ImportError } from "./importError";
import { importScript } from "./importScript";
import { readOsf } from "./osf";
import { crc32, entryText, entryTexts, packageEntries } from "./packages";
import { readRtf } from "./rtf";
import { wordPackage, wordParagraph } from "./wordFixtures";
import { XmlError } from "./xml";
import { seededRandom, zipOf } from "./hostileFixtures";


describe("package entries", () => {
  it("stops inflating an entry soon after the size it declares, and calls it damaged", () => {
    const declared = 1024 * 1024;
    const whole = 64 * 1024 * 1024;
    const bomb = zipOf("word/document.xml", new Uint8Array(whole).fill(0x20), { declared });
    expect(bomb.length).toBeLessThan(200_000);
    // What each push to the inflater gave, counted as the reader's own inflater hands it over.
    const gave: number[] = [];
    const push = Inflate.prototype.push;
    const spy = vi.spyOn(Inflate.prototype, "push").mockImplementation(function (this: Inflate, chunk, final) {
      const ondata = this.ondata;
      let bytes = 0;
      this.ondata = (data, end) => {
        bytes += data.length;
        ondata(data, end);
      };
      try {
        push.call(this, chunk, final);
      } finally {
        this.ondata = ondata;
        gave.push(bytes);
      }
    });
    try {
      expect(() => entryTexts(bomb, ["word/document.xml"])).toThrow(new ImportError("That file looks damaged: it couldn't be unpacked."));
    } finally {
      spy.mockRestore();
    }
    // Inflating went on only while under the declared size, stopped at the push that passed it,
    // and never reached the whole of what the entry holds.
    const before = gave.slice(0, -1).reduce((sum, n) => sum + n, 0);
    const total = before + gave.at(-1)!;
    expect(before).toBeLessThanOrEqual(declared);
    expect(total).toBeGreaterThan(declared);
    expect(total).toBeLessThan(whole / 2);
  }, 300_000);

  it("refuses an entry declaring more than 64 MiB", () => {
    // Data that does not compress, so the declared size is within what deflate could give.
    const next = seededRandom(1);
    const noise = Uint8Array.from({ length: 80_000 }, () => Math.floor(next() * 256));
    expect(() => entryTexts(zipOf("document.xml", noise, { declared: 64 * 1024 * 1024 + 1 }), ["document.xml"])).toThrow(
      new ImportError("That file is too large to be a script."),
    );
  });
});


function mangle(bytes: Uint8Array, next: () => number): Uint8Array {
  const out = bytes.slice(0, Math.max(1, Math.floor(bytes.length * (next() < 0.5 ? next() : 1))));
  const flips = 1 + Math.floor(next() * 8);
  for (let k = 0; k < flips; k++) out[Math.floor(next() * out.length)] ^= 1 << Math.floor(next() * 8);
  return out;
}

const expected = (e: unknown) => e instanceof ImportError || e instanceof XmlError || e instanceof DocumentError;

describe("damaged files", () => {
  const word = wordPackage(["INT. A - DAY", "Rain.", "ANN", "Hi."].map((text) => wordParagraph({ text })).join(""), [{ id: "A", left: 720 }]);
  const osf = strToU8('<document type="Open Screenplay Format" version="30"><paragraphs><para><style baseStyleName="Action"/><text>Rain.</text></para></paragraphs></document>');
  const rtf = strToU8("{\\rtf1{\\fonttbl{\\f0 Courier;}}\\pard INT. A\\par\\pard\\li3600 ANN\\par\\pard\\li2160 Hi\\'85\\u8212?\\par}");
  const celtx = strToU8("<p class=sceneheading>INT. A</p><p class=action>Rain &amp; wind.</p>");
  const cases: [string, Uint8Array, (bytes: Uint8Array) => unknown][] = [
    ["a.docx", word, (b) => readDocx(b)],
    ["a.fadein", zipSync({ "document.xml": osf }), (b) => importScript("a.fadein", b)],
    ["a.osf", osf, (b) => readOsf(new TextDecoder().decode(b))],
    ["a.rtf", rtf, (b) => readRtf(new TextDecoder().decode(b))],
    ["a.celtx", zipSync({ "project.rdf": strToU8("<rdf/>"), "script-1.html": celtx }), (b) => importScript("a.celtx", b)],
    ["a.html", celtx, (b) => readCeltx(new TextDecoder().decode(b))],
  ];

  it.each(cases)("%s, truncated and flipped, fails only with the readers' errors", async (name, bytes, read) => {
    const next = seededRandom(name.length * 7919);
    for (let round = 0; round < 300; round++) {
      const damaged = mangle(bytes, next);
      try {
        await read(damaged);
        await importScript(name, damaged);
      } catch (error) {
        if (!expected(error)) throw new Error(`round ${round}: ${String(error)}`);
      }
    }
  });
});

/** A one-entry stored ZIP written with the 64-bit directory records, as some writers always do. */
function zip64Of(name: string, data: Uint8Array): Uint8Array {
  const nameBytes = strToU8(name);
  const crc = crc32(data);
  const local = new Uint8Array(30 + nameBytes.length);
  const lv = new DataView(local.buffer);
  lv.setUint32(0, 0x04034b50, true);
  lv.setUint32(14, crc, true);
  lv.setUint32(18, data.length, true);
  lv.setUint32(22, data.length, true);
  lv.setUint16(26, nameBytes.length, true);
  local.set(nameBytes, 30);
  const central = new Uint8Array(46 + nameBytes.length + 28);
  const cv = new DataView(central.buffer);
  cv.setUint32(0, 0x02014b50, true);
  cv.setUint32(16, crc, true);
  cv.setUint32(20, 0xffffffff, true);
  cv.setUint32(24, 0xffffffff, true);
  cv.setUint16(28, nameBytes.length, true);
  cv.setUint16(30, 28, true);
  cv.setUint32(42, 0xffffffff, true);
  central.set(nameBytes, 46);
  const extra = 46 + nameBytes.length;
  cv.setUint16(extra, 1, true);
  cv.setUint16(extra + 2, 24, true);
  cv.setBigUint64(extra + 4, BigInt(data.length), true);
  cv.setBigUint64(extra + 12, BigInt(data.length), true);
  cv.setBigUint64(extra + 20, 0n, true);
  const directoryAt = local.length + data.length;
  const record = new Uint8Array(56 + 20 + 22);
  const rv = new DataView(record.buffer);
  rv.setUint32(0, 0x06064b50, true);
  rv.setBigUint64(24, 1n, true);
  rv.setBigUint64(32, 1n, true);
  rv.setBigUint64(40, BigInt(central.length), true);
  rv.setBigUint64(48, BigInt(directoryAt), true);
  rv.setUint32(56, 0x07064b50, true);
  rv.setBigUint64(64, BigInt(directoryAt + central.length), true);
  rv.setUint32(76, 0x06054b50, true);
  rv.setUint16(84, 0xffff, true);
  rv.setUint16(86, 0xffff, true);
  rv.setUint32(88, 0xffffffff, true);
  rv.setUint32(92, 0xffffffff, true);
  const out = new Uint8Array(directoryAt + central.length + record.length);
  out.set(local, 0);
  out.set(data, local.length);
  out.set(central, directoryAt);
  out.set(record, directoryAt + central.length);
  return out;
}

describe("package directories", () => {
  it("reads an entry listed with the 64-bit records", () => {
    const bytes = zip64Of("document.xml", strToU8("<document/>"));
    expect(packageEntries(bytes)).toEqual(["document.xml"]);
    expect(entryTexts(bytes, ["document.xml"]).get("document.xml")).toBe("<document/>");
  });

  it("reads the first of two entries of one name", () => {
    const first = zipSync({ "a.fountain": strToU8("One") });
    const second = zipSync({ "a.fountain": strToU8("Two") });
    // Both local entries, then both directory records.
    const end = (z: Uint8Array) => new DataView(z.buffer, z.byteOffset).getUint32(z.length - 6, true);
    const dir1 = first.subarray(end(first), first.length - 22);
    const dir2 = Uint8Array.from(second.subarray(end(second), second.length - 22));
    new DataView(dir2.buffer).setUint32(42, end(first), true);
    const bytes = new Uint8Array([...first.subarray(0, end(first)), ...second.subarray(0, end(second)), ...dir1, ...dir2, ...first.subarray(first.length - 22)]);
    const eocd = new DataView(bytes.buffer, bytes.length - 22);
    eocd.setUint16(8, 2, true);
    eocd.setUint16(10, 2, true);
    eocd.setUint32(12, dir1.length + dir2.length, true);
    eocd.setUint32(16, end(first) + end(second), true);
    expect(packageEntries(bytes)).toEqual(["a.fountain", "a.fountain"]);
    expect(entryText(bytes, "a.fountain")).toBe("One");
  });
});
