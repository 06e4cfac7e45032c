import { describe, expect, it } from "vitest";
import { partJsonWriter } from "./partJson";

describe("partJsonWriter", () => {
  it("writes exactly what JSON.stringify writes, for each shape a part can take", () => {
    const write = partJsonWriter();
    const cases: unknown[] = [
      { a: 1, b: "two", c: [1, { d: null }], e: undefined, f: () => 1, 2: "x", "quo\"te": true },
      {},
      [1, 2],
      null,
      "text",
      { when: new Date(Date.UTC(2026, 0, 2)) },
      { toJSON: () => "own" },
      { list: [{ a: 1 }, undefined, () => 1, [2, { b: undefined }], "s", 3, null, { toJSON: () => 4 }] },
      { list: [], none: null },
    ];
    for (const value of cases) expect(write("k", value)).toBe(JSON.stringify(value));
  });

  it("reuses an unchanged field's text and writes a replaced field anew", () => {
    const write = partJsonWriter();
    const takes = Array.from({ length: 3 }, (_, i) => ({ id: `t${i}`, note: "" }));
    let stringified = 0;
    const counted = { toJSON: () => (stringified++, takes) };
    const first = { contacts: [{ name: "A" }], takes: counted };
    expect(write("p", first)).toBe(JSON.stringify({ contacts: [{ name: "A" }], takes }));
    const second = { ...first, contacts: [{ name: "Ab" }] };
    expect(write("p", second)).toBe(JSON.stringify({ contacts: [{ name: "Ab" }], takes }));
    expect(stringified).toBe(1);
    // Another key keeps its own fields.
    expect(write("q", { takes: counted })).toBe(JSON.stringify({ takes }));
    expect(stringified).toBe(2);
  });

  it("follows fields added, removed and moved between writes", () => {
    const write = partJsonWriter();
    const list = [1];
    write("p", { a: list, b: 2 });
    const next = { c: 3, a: list };
    expect(write("p", next)).toBe(JSON.stringify(next));
    const gone = { c: undefined, a: list };
    expect(write("p", gone)).toBe(JSON.stringify(gone));
  });

  it("reuses a listed record's text and writes a replaced record anew", () => {
    const write = partJsonWriter();
    let stringified = 0;
    const take = (id: string, note: string) => ({ id, note, get counted() { return stringified++, 0; } });
    const takes = [take("a", ""), take("b", ""), take("c", "")];
    expect(write("p", { takes })).toBe(JSON.stringify({ takes: takes.map(({ id, note }) => ({ id, note, counted: 0 })) }));
    stringified = 0;
    const edited = [takes[0], take("b", "soft focus"), takes[2]];
    expect(write("p", { takes: edited })).toBe(JSON.stringify({ takes: edited.map(({ id, note }) => ({ id, note, counted: 0 })) }));
    expect(stringified).toBe(1);
  });
});
