import { describe, expect, it } from "vitest";
import { emptyBudget } from "./budget";
import { chartOfAccounts, subAccountName } from "./chartOfAccounts";
import { sanitizeBudget } from "./sanitizeBudget";

const j = (v: unknown) => JSON.stringify(v);
const line = (extra: Record<string, unknown>) => ({
  id: "l1",
  account: "2500",
  description: "Grips",
  quantity: 5,
  units: "days",
  rate: 50_000,
  ...extra,
});
const kept = (budget: unknown) => sanitizeBudget(budget).lines.map((l) => [l.account, l.detail ?? null]);

describe("sanitizeBudget", () => {
  it.each([null, "budget", [], 7, {}])("turns %j into the default budget", (value) => {
    expect(j(sanitizeBudget(value))).toBe(j(emptyBudget()));
  });

  it.each<[string, Record<string, unknown>, [string, string | null][]]>([
    ["no chart reads chart-1 codes", { lines: [line({})] }, [["2700", null]]],
    ["chart 2 keeps the code", { chart: 2, lines: [line({})] }, [["2500", null]]],
    ["chart \"2\" is not chart 2", { chart: "2", lines: [line({})] }, [["2700", null]]],
    ["chart-1 1200 becomes 1100/1101", { lines: [line({ account: "1200", detail: "9999" })] }, [["1100", "1101"]]],
    ["an unmapped chart-1 code drops the line", { lines: [line({ account: "1800" })] }, []],
    ["a chart-2 code outside the chart drops the line", { chart: 2, lines: [line({ account: "9900" })] }, []],
    ["a sub-account of the account", { chart: 2, lines: [line({ account: "3300", detail: "3310" })] }, [["3300", "3310"]]],
    ["a sub-account of another account", { chart: 2, lines: [line({ account: "3300", detail: "3410" })] }, [["3300", null]]],
    ["a lettered sub-account", { chart: 2, lines: [line({ account: "3300", detail: "3310A" })] }, [["3300", "3310A"]]],
    ["a lower-case letter is not", { chart: 2, lines: [line({ account: "3300", detail: "3310a" })] }, [["3300", null]]],
    ["a numeric code is not a code", { chart: 2, lines: [line({ account: 3300 })] }, []],
  ])("%s", (_name, budget, expected) => {
    expect(kept(budget)).toEqual(expected);
  });

  it("maps every chart-1 code of the table onto the current chart", () => {
    const table: [string, string, string | null][] = [
      ["1100", "1100", null], ["1200", "1100", "1101"], ["1300", "1200", null], ["1400", "1300", null],
      ["1500", "1400", null], ["2000", "2000", null], ["2100", "2100", null], ["2200", "2200", null],
      ["2300", "2300", null], ["2500", "2700", null], ["2600", "2800", null], ["2700", "2900", null],
      ["2800", "3100", null], ["2900", "3200", null], ["3000", "3300", null], ["3200", "3400", null],
      ["3300", "3500", null], ["3400", "3600", null], ["3500", "3000", null], ["3600", "2600", null],
      ["3700", "3600", "3620"], ["3800", "3700", null], ["4000", "5100", null], ["4100", "5200", null],
      ["4200", "5300", null], ["4300", "5400", null], ["4400", "5500", null], ["5000", "6700", null],
      ["5100", "6800", "6820"], ["5200", "6800", null], ["5300", "6500", null], ["3100", "", null],
    ];
    const lines = table.map(([code], i) => line({ id: `l${i}`, account: code }));
    const expected = table.filter(([, to]) => to !== "").map(([, to, sub]) => [to, sub]);
    expect(kept({ lines })).toEqual(expected);
  });

  it("builds lines field by field with their optional columns", () => {
    const input = {
      chart: 2,
      lines: [
        { note: "n", actual: -500, fringePct: 20, multiplier: 1.5, detail: "2501", rate: -100, units: "flat", quantity: -2.5, description: "Key grip", account: "2500", id: "a", extra: 1 },
        line({ id: "b", multiplier: 100_001, fringePct: 101, actual: 1.5, note: "x".repeat(2001) }),
        line({ id: "b", description: "dup" }),
        line({ id: "c", quantity: 1e7 + 1 }),
        line({ id: "d", rate: 1.5 }),
        line({ id: "e", units: "years" }),
        line({ id: "f", description: "x".repeat(201) }),
      ],
    };
    expect(j(sanitizeBudget(input).lines)).toBe(
      j([
        { id: "a", account: "2500", description: "Key grip", quantity: -2.5, units: "flat", rate: -100, detail: "2501", multiplier: 1.5, fringePct: 20, actual: -500, note: "n" },
        { id: "b", account: "2500", description: "Grips", quantity: 5, units: "days", rate: 50_000 },
      ]),
    );
  });

  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ["contingency above 100", { contingencyPct: 150 }, { contingencyPct: 10 }],
    ["contingency below 0", { contingencyPct: -5 }, { contingencyPct: 10 }],
    ["contingency 0", { contingencyPct: 0 }, { contingencyPct: 0 }],
    ["bond 0 left out", { bondPct: 0 }, {}],
    ["bond 2.5", { bondPct: 2.5 }, { bondPct: 2.5 }],
    ["lower-case currency", { currency: "usd" }, { currency: "USD" }],
    ["EUR", { currency: "EUR" }, { currency: "EUR" }],
  ])("settings: %s", (_name, input, expected) => {
    expect(j(sanitizeBudget(input))).toBe(j({ ...emptyBudget(), ...expected }));
  });

  it("keeps header values as written, blank ones dropped, in field order", () => {
    const out = sanitizeBudget({ header: { sag: "Low budget", director: "  Jo  ", producers: "   ", x: "y", format: "x".repeat(121) } });
    expect(j(out.header)).toBe(j({ director: "  Jo  ", sag: "Low budget" }));
    expect("header" in sanitizeBudget({ header: { producers: " " } })).toBe(false);
  });

  it("deals: keyed by contact, the first wins, a new deal's rate 0 kept", () => {
    const out = sanitizeBudget({
      deals: [
        { contactId: "c0", rate: 0, unit: "day" },
        { notes: "terms", kitFee: 0, unit: "week", rate: 100_000, contactId: "c1" },
        { contactId: "c1", rate: 5, unit: "day" },
        { contactId: "c0", rate: 5, unit: "flat", kitFee: 2000 },
        { contactId: "c2", rate: -1, unit: "day" },
      ],
    });
    expect(j(out.deals)).toBe(
      j([
        { contactId: "c0", rate: 0, unit: "day" },
        { contactId: "c1", rate: 100_000, unit: "week", notes: "terms" },
      ]),
    );
  });

  it("expenses: mapped accounts, paid only when true, line ids of kept lines", () => {
    const expense = { id: "x1", kind: "receipt", date: "2025-03-04", account: "2500", vendor: "Shop", description: "Tape", amount: 1999 };
    const out = sanitizeBudget({
      lines: [line({ id: "kept" }), line({ id: "dropped", account: "1800" })],
      expenses: [
        { ...expense, paid: "yes", lineId: "dropped", number: "INV-1" },
        { ...expense, id: "x2", paid: true, lineId: "kept", image: "data:image/gif;base64,AA==" },
        { ...expense, id: "x3", account: "1800" },
        { ...expense, id: "x4", date: "4 March" },
      ],
    });
    expect(j(out.expenses)).toBe(
      j([
        { ...expense, account: "2700", paid: false, number: "INV-1" },
        { ...expense, id: "x2", account: "2700", paid: true, lineId: "kept" },
      ]),
    );
  });

  it("credits and paperwork", () => {
    const out = sanitizeBudget({
      credits: [{ id: "c", name: "Rebate", amount: 100 }, { id: "d", name: "Neg", amount: -1 }],
      paperwork: [{ id: "p", kind: "talent_release", title: "Ann", status: "signed" }, { id: "q", kind: "nope", title: "", status: "signed" }],
    });
    expect(j(out.credits)).toBe(j([{ id: "c", name: "Rebate", amount: 100 }]));
    expect(j(out.paperwork)).toBe(j([{ id: "p", kind: "talent_release", title: "Ann", status: "signed" }]));
    const many = Array.from({ length: 60 }, (_, i) => ({ id: `c${i}`, name: "C", amount: i }));
    expect(sanitizeBudget({ credits: many }).credits).toHaveLength(50);
  });

  it("returns its own output unchanged", () => {
    const input = {
      currency: "EUR",
      bondPct: 3,
      lines: [line({ account: "1200" }), line({ id: "l2", account: "3700", note: "cater" })],
      expenses: [{ id: "x", kind: "po", date: "2025-03-04", account: "3000", vendor: "", description: "", amount: 5, lineId: "l2" }],
      header: { director: "Jo" },
    };
    const once = sanitizeBudget(input);
    expect(j(sanitizeBudget(JSON.parse(j(once))))).toBe(j(once));
  });
});

describe("chart of accounts", () => {
  it("holds unique codes with names, and sub-account names by code", () => {
    expect(new Set(chartOfAccounts.map((a) => a.code)).size).toBe(chartOfAccounts.length);
    expect(subAccountName("3310")).toBe("Camera package");
    expect(subAccountName("6595")).toBe("Festivals");
    expect(subAccountName("3310A")).toBeUndefined();
    expect(subAccountName("2400")).toBeUndefined();
    expect(subAccountName("__proto__")).toBeUndefined();
  });
});
