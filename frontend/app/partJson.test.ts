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
});
