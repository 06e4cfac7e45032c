import { describe, expect, it } from "vitest";
import { emptyBudget, type Budget, type BudgetLine } from "./budget";
import {
  accountForContact,
  budgetCsv,
  budgetTotals,
  costReportCsv,
  dealCost,
  dealLines,
  draftBudgetLines,
  importBudgetCsv,
  lineFringe,
  lineSubtotal,
  lineTotal,
  sortLinesByDetail,
  weeklyCostReport,
} from "./budgetMath";
import { expectGolden, pythonCsv } from "./csvGolden";
import { readCsv } from "./csv";
import { emptyProduction, type Contact } from "./production";
import { sanitizeBudget } from "./sanitizeBudget";
import { scene } from "./testFixtures";

const line = (fields: Partial<BudgetLine> & { account?: string }): BudgetLine => ({
  id: fields.id ?? "l",
  account: fields.account ?? "2000",
  description: fields.description ?? "Line",
  quantity: fields.quantity ?? 1,
  units: fields.units ?? "flat",
  rate: fields.rate ?? 0,
  ...fields,
});

describe("line arithmetic", () => {
  it.each<[Partial<BudgetLine>, number, number]>([
    [{ quantity: 3, rate: 33_333 }, 99_999, 0],
    [{ quantity: 3, rate: 33_333, fringePct: 18.5 }, 99_999, 18_500],
    [{ quantity: 1.15, rate: 50 }, 58, 0],
    [{ quantity: 1, rate: 375, fringePct: 9.2 }, 375, 35],
    [{ quantity: 0.5, rate: 3, multiplier: 1.5 }, 2, 0],
    [{ quantity: 1, rate: -5 , multiplier: 0.5 }, -2, 0],
    [{ quantity: 2.5, rate: 101, multiplier: 3 }, 758, 0],
  ])("%j", (fields, subtotal, fringe) => {
    const l = line(fields);
    expect([lineSubtotal(l), lineFringe(l), lineTotal(l)]).toEqual([subtotal, fringe, subtotal + fringe]);
  });

  it("the largest values the sanitiser keeps give whole figures equal to BigInt", () => {
    const big = line({ quantity: 1e7, rate: 1e13, multiplier: 100_000, fringePct: 99.99 });
    const sub = 10n ** 7n * 10n ** 13n * 100_000n;
    const fringe = (sub * 9999n + 5000n) / 10000n;
    expect(lineSubtotal(big)).toBe(Number(sub));
    expect(lineFringe(big)).toBe(Number(fringe));
    const budget: Budget = { ...emptyBudget(), lines: [big, { ...big, id: "m" }, line({ id: "n", rate: 1 })] };
    const t = budgetTotals(budget);
    const subtotal = 2n * (sub + fringe) + 1n;
    const contingency = (subtotal * 10n + 50n) / 100n;
    expect(t.subtotal).toBe(Number(subtotal));
    expect(t.grandTotal).toBe(Number(subtotal + contingency));
    expect(Number.isInteger(t.grandTotal)).toBe(true);
  });

  it("sorts by sub-account, keeping the order of equals", () => {
    const lines = [line({ id: "a", detail: "3310" }), line({ id: "b" }), line({ id: "c", detail: "3305" }), line({ id: "d" })];
    expect(sortLinesByDetail(lines).map((l) => l.id)).toEqual(["b", "d", "c", "a"]);
  });
});

describe("budgetTotals", () => {
  const budget: Budget = {
    ...emptyBudget(),
    contingencyPct: 10,
    bondPct: 2.5,
    lines: [
      line({ id: "a", account: "1400", quantity: 2.5, rate: 40_001, fringePct: 18.5, actual: 50_000 }),
      line({ id: "b", account: "3300", detail: "3310", quantity: 1.15, rate: 50, multiplier: 3 }),
      line({ id: "c", account: "5100", quantity: 1, rate: 1005 }),
    ],
    expenses: [
      { id: "e1", kind: "receipt", date: "2025-03-03", account: "6500", vendor: "V", description: "Paid", amount: 777, paid: true },
      { id: "e2", kind: "invoice", date: "2025-03-03", account: "6500", vendor: "V", description: "Unpaid", amount: 999, paid: false },
    ],
    credits: [{ id: "c1", name: "Rebate", amount: 10_000 }],
  };

  it("adds accounts, groups, contingency, bond and credits by hand", () => {
    const t = budgetTotals(budget);
    // 2.5 × 40,001 = 100,002.5 → 100,003; fringe 18.5 % = 18,500.555 → 18,501.
    // 1.15 × 50 × 3 = 172.5 → 173. Post 1,005. Other: the paid expense only.
    expect(t.accounts.map((a) => [a.code, a.lines, a.subtotal, a.fringes, a.total, a.actual])).toEqual([
      ["1400", 1, 100_003, 18_501, 118_504, 50_000],
      ["3300", 1, 173, 0, 173, 0],
      ["5100", 1, 1005, 0, 1005, 0],
      ["6500", 0, 0, 0, 0, 777],
    ]);
    expect(t.subtotal).toBe(119_682);
    expect(t.contingency).toBe(11_968); // 11,968.2
    expect(t.bond).toBe(3291); // 2.5 % of 131,650 = 3,291.25
    expect(t.grandTotal).toBe(119_682 + 11_968 + 3291 - 10_000);
    expect(t.belowTheLine).toBe(173);
    expect(t.belowTheLineOther).toBe(1005 + 11_968);
    expect(t.actual).toBe(50_777);
    const over = budgetTotals({ ...budget, credits: [{ id: "x", name: "Big", amount: 1e9 }] });
    expect(over.grandTotal).toBeLessThan(0);
    expect(budgetTotals({ ...emptyBudget(), contingencyPct: 10, lines: [line({ rate: 1005 })] }).contingency).toBe(101);
  });

  it("follows a replaced line in the totals and the CSV once the old record was counted", () => {
    const before = budgetTotals(budget);
    const text = budgetCsv(budget);
    const first = budget.lines[0];
    const edited = { ...budget, lines: [{ ...first, rate: first.rate + 100, description: "Changed" }, ...budget.lines.slice(1)] };
    expect(budgetTotals(edited).subtotal).toBe(before.subtotal + lineTotal({ ...first, rate: first.rate + 100 }) - lineTotal(first));
    const after = budgetCsv(edited);
    expect(after).not.toBe(text);
    expect(readCsv(after).some((r) => r[3] === "Changed")).toBe(true);
    expect(budgetCsv(budget)).toBe(text);
  });

  it("writes the budget CSV with the account row aligned and reads its lines back", async () => {
    const withHeader: Budget = { ...budget, header: { director: "=Ann", preparedBy: "Bo, \"PM\"" } };
    const text = budgetCsv(withHeader);
    expectGolden("budget.csv", text);
    // Python reads a blank line as no cells, the importer's reader as one empty cell.
    const rows = (await pythonCsv(text)).map((r) => (r.length === 0 ? [""] : r));
    expect(rows).toEqual(readCsv(text));
    const columns = rows[3];
    const accountRow = rows.find((r) => r[2] === "Total Cast")!;
    expect(columns[accountRow.indexOf("1000.03")]).toBe("Subtotal");
    expect(columns[accountRow.indexOf("1185.04")]).toBe("Total");
    expect(columns[accountRow.indexOf("500.00")]).toBe("Actual");
    let n = 0;
    const back = importBudgetCsv(text, () => `id${n++}`);
    expect(back.skipped).toBe(0);
    expect(back.lines.map(({ id: _id, ...rest }) => rest)).toEqual(
      budget.lines.map(({ id: _id, actual: _a, ...rest }) => rest),
    );
  });

  it("reports a week from a Sunday, ignoring what comes after", async () => {
    const b: Budget = {
      ...budget,
      expenses: [
        { id: "p", kind: "receipt", date: "2025-03-02", account: "1400", vendor: "V", description: "Before", amount: 100, paid: true },
        { id: "w", kind: "receipt", date: "2025-03-03", account: "1400", vendor: "V", description: "Mon", amount: 200, paid: true },
        { id: "u", kind: "po", date: "2025-03-08", account: "1400", vendor: "V", description: "Open", amount: 300, paid: false },
        { id: "n", kind: "receipt", date: "2025-03-10", account: "1400", vendor: "V", description: "Next", amount: 400, paid: true },
        { id: "o", kind: "receipt", date: "2025-03-04", account: "6500", vendor: "V", description: "Only", amount: 50, paid: true },
      ],
    };
    const r = weeklyCostReport(b, "2025-03-09");
    expect(r.week).toBe("2025-03-03");
    const cast = r.rows.find((x) => x.code === "1400")!;
    expect([cast.previous, cast.thisWeek, cast.actual, cast.committed]).toEqual([50_100, 200, 50_300, 300]);
    expect(cast.variance).toBe(118_504 - 50_300 - 300);
    const other = r.rows.find((x) => x.code === "6500")!;
    expect([other.budget, other.remaining, other.variance]).toEqual([0, 0, -50]);
    expect(r.total.remaining).toBe(r.rows.reduce((s, x) => s + x.remaining, 0));
    expect(weeklyCostReport(b, "not a date").week).toMatch(/^\d{4}-\d{2}-\d{2}$/);
    const csv = costReportCsv(r, "EUR");
    expectGolden("cost-report.csv", csv);
    expect(csv.split("\r\n")[0]).toBe("Week of 2025-03-03 (EUR)");
    expect((await pythonCsv(csv)).at(-2)).toContain("'-0.50");
  });
});

describe("deals and drafts", () => {
  it.each<[Parameters<typeof dealCost>[0], number, number]>([
    [{ contactId: "c", rate: 100_000, unit: "week" }, 7, 200_000],
    [{ contactId: "c", rate: 100_000, unit: "week", kitFee: 5000 }, 7, 235_000],
    [{ contactId: "c", rate: 10_000, unit: "day", kitFee: 1000 }, 3, 33_000],
    [{ contactId: "c", rate: 50_000, unit: "flat", kitFee: 1000 }, 3, 53_000],
  ])("dealCost %j over %i days is %i", (deal, days, cost) => {
    expect(dealCost(deal, days)).toBe(cost);
  });

  it.each<[Partial<Contact>, string]>([
    [{ character: "ANNA" }, "1400"],
    [{ department: "Camera", role: "Director" }, "3300"],
    [{ department: "Direction", role: "1st Assistant Director" }, "2000"],
    [{ department: "Hair & Make-up", role: "Key" }, "3100"],
    [{ role: "Second unit director" }, "1300"],
    [{ role: "Assistant to the director" }, "1300"],
    [{ role: "Hair and make up" }, "3100"],
    [{ role: "Broadcast liaison" }, "2000"],
    [{ role: "Artist liaison" }, "2000"],
    [{ role: "Runner" }, "2000"],
  ])("accountForContact %j", (contact, account) => {
    expect(accountForContact({ role: "", ...contact })).toBe(account);
  });

  // The common crew roles, each in its own department's account of the chart.
  it.each<[string, string]>([
    ["Director", "1300"],
    ["1st AD", "2000"],
    ["Second assistant director", "2000"],
    ["DP", "3300"],
    ["Director of photography", "3300"],
    ["Camera operator", "3300"],
    ["1st AC", "3300"],
    ["Still photographer", "3300"],
    ["Gaffer", "3200"],
    ["Best boy electric", "3200"],
    ["Key grip", "2500"],
    ["Sound mixer", "3400"],
    ["Boom operator", "3400"],
    ["Production designer", "2200"],
    ["Art director", "2200"],
    ["Lighting designer", "3200"],
    ["Set decorator", "2700"],
    ["Set dresser", "2700"],
    ["Props master", "2800"],
    ["Property master", "2800"],
    ["Costume designer", "2900"],
    ["Wardrobe supervisor", "2900"],
    ["Makeup artist", "3100"],
    ["Make-up artist", "3100"],
    ["Hair stylist", "3100"],
    ["Editor", "5100"],
    ["Assistant editor", "5100"],
    ["Sound designer", "5300"],
    ["Composer", "5200"],
    ["Casting director", "1400"],
    ["Extras casting", "2100"],
    ["Location manager", "3600"],
    ["Producer", "1200"],
    ["Line producer", "1200"],
    ["Script supervisor", "2000"],
    ["Screenwriter", "1100"],
    ["VFX supervisor", "5400"],
    ["Special effects coordinator", "2600"],
    ["Stunt coordinator", "1500"],
    ["Colourist", "5500"],
    ["Post supervisor", "5000"],
    ["Driver", "3500"],
    ["Caterer", "3600"],
    ["Craft services", "2500"],
  ])("%s goes to %s", (role, account) => {
    expect(accountForContact({ role })).toBe(account);
  });

  it("dealLines skips released and existing lines, within the call too, and matches dealCost", () => {
    const contacts: Contact[] = [
      { id: "c1", name: "Ann Lee", role: "Gaffer" },
      { id: "c2", name: "Bo", role: "Actor", character: "BOB" },
      { id: "c3", name: "Cy", role: "Grip", booking: "released" },
      { id: "c4", name: "Ann Lee", role: "gaffer" },
    ];
    const budget: Budget = {
      ...emptyBudget(),
      lines: [line({ description: " BOB (BO) " })],
      deals: [
        { contactId: "c1", rate: 10_000, unit: "flat", kitFee: 500 },
        { contactId: "c2", rate: 1, unit: "day" },
        { contactId: "c3", rate: 1, unit: "day" },
        { contactId: "c4", rate: 1, unit: "day" },
        { contactId: "gone", rate: 1, unit: "day" },
      ],
    };
    let n = 0;
    const lines = dealLines(budget, contacts, 4, () => `bl_${n++}`);
    expect(lines).toEqual([
      { id: "bl_0", account: "3200", description: "Gaffer: Ann Lee", quantity: 1, units: "flat", rate: 10_000, note: "From the deal" },
      { id: "bl_1", account: "3200", description: "Kit rental: Ann Lee", quantity: 4, units: "days", rate: 500, note: "From the deal" },
    ]);
    expect(lines.reduce((s, l) => s + lineTotal(l), 0)).toBe(dealCost(budget.deals![0], 4));
  });

  it("drafts lines from the board and the breakdown, with distinct ids that survive the sanitiser", () => {
    const scenes = [scene("s1", { speaking: ["ANNA", "BOB"] }), scene("s2", { location: "DOCK", speaking: ["ANNA"] }), scene("s3", { speaking: ["BOB"] })];
    const schedule = {
      id: "sched_1",
      name: "B",
      days: [{ id: "d1", label: "Day 1" }, { id: "d2", label: "Day 2" }, { id: "d3", label: "Day 3" }],
      strips: [
        { kind: "scene" as const, sceneId: "s1" }, { kind: "day_break" as const, dayId: "d1" },
        { kind: "scene" as const, sceneId: "s2" }, { kind: "day_break" as const, dayId: "d2" },
        { kind: "scene" as const, sceneId: "s3" }, { kind: "day_break" as const, dayId: "d3" },
      ],
    };
    const production = {
      ...emptyProduction(),
      tags: [
        { id: "t1", sceneId: "s1", category: "props", name: "Cup" },
        { id: "t2", sceneId: "s2", category: "props", name: "cup" },
        { id: "t3", sceneId: "s2", category: "notes", name: "x" },
        { id: "t4", sceneId: "s2", category: "vehicles", name: "Van" },
      ],
    };
    const lines = draftBudgetLines(scenes, production, schedule);
    expect(lines.map((l) => [l.account, l.detail ?? "", l.description, l.quantity, l.units])).toEqual([
      ["1400", "", "ANNA", 2, "days"],
      ["1400", "", "BOB", 2, "days"],
      ["3600", "3605", "Location: DOCK", 1, "days"],
      ["3600", "3605", "Location: ROOM", 2, "days"],
      ["2000", "", "Production staff", 3, "days"],
      ["3300", "3310", "Camera package", 3, "days"],
      ["2500", "2510", "Grip package", 3, "days"],
      ["3200", "3210", "Lighting package", 3, "days"],
      ["3400", "3410", "Sound package", 3, "days"],
      ["3600", "3620", "Catering", 3, "days"],
      ["2800", "", "Cup", 1, "allow"],
      ["3000", "", "Van", 1, "allow"],
    ]);
    const again = draftBudgetLines(scenes, production);
    expect(again.map((l) => l.description).slice(0, 2)).toEqual(["ANNA", "BOB"]);
    const ids = new Set([...lines, ...again].map((l) => l.id));
    expect(ids.size).toBe(lines.length + again.length);
    const budget = { ...emptyBudget(), lines };
    expect(sanitizeBudget(JSON.parse(JSON.stringify(budget)))).toEqual(budget);
  });
});

describe("importBudgetCsv", () => {
  it("follows codes, sub-accounts and pass-over rows", () => {
    const text = [
      "Acct,Description,Qty,Rate,Units",
      ",Before any code,1,5,",
      "2000,Staff,2,\"$1,250.50\",wks",
      ",Runner,1.5,100,day",
      ",Total staff,,900,",
      "3310,Camera body,1,300,each",
      ",Lens,1,abc,",
      ",Filter,,12a,",
      ",Tape,,'=7,",
      ",Empty rate,1,,",
    ].join("\r\n");
    let n = 0;
    const { lines, skipped } = importBudgetCsv(text, () => `i${n++}`);
    expect(skipped).toBe(1);
    expect(lines.map((l) => [l.account, l.detail ?? "", l.description, l.quantity, l.rate, l.units])).toEqual([
      ["2000", "", "Staff", 2, 125_050, "weeks"],
      ["2000", "", "Runner", 1.5, 10_000, "days"],
      ["3300", "3310", "Camera body", 1, 30_000, "each"],
    ]);
    expect(importBudgetCsv("no,header\n1,2", () => "x")).toEqual({ lines: [], skipped: 0 });
  });
});
