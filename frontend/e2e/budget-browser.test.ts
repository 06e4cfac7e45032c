// The budget place in a browser, from the place tabs: the draft, typed lines, the import and
// export, deals, purchase orders and the cost report; every edit read back after a reload.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import type { Budget } from "../production/budget";
import { emptyProduction, type Contact, type Production } from "../production/production";
import { openApp, startAppSite, type AppPage, type AppSite, openPlace } from "./appPage";

let site: AppSite;
const out = mkdtempSync(join(tmpdir(), "budget-"));
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
  rmSync(out, { recursive: true, force: true });
});

const doc = parseFountain("Title: Money/Test\n\nINT. BANK - DAY\n\nMARA counts.\n\nMARA\nAll of it.\n", "feature");
const contacts = [
  { id: "person_1", name: "Mara Vell", role: "Actor", character: "MARA" },
  { id: "person_2", name: "Jo Park", role: "Gaffer" },
] as Contact[];

async function openBudget(budget?: Budget, production: Production = { ...emptyProduction(), contacts }): Promise<AppPage> {
  const stored: Record<string, string> = { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(production) };
  if (budget) stored["quillary.budget"] = JSON.stringify(budget);
  const app = await openApp(site, stored);
  await place(app);
  return app;
}
const place = (app: AppPage) => openPlace(app.page, "Budget", false);
const stored = async (app: AppPage) => JSON.parse((await app.storage())["quillary.budget"]) as Budget;
/** Rows of a CSV file as Python's csv module reads them. */
const pythonRows = (path: string) =>
  JSON.parse(execFileSync("python3", ["-c", "import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig')))))", path], { encoding: "utf8" })) as string[][];

describe("the budget", { timeout: 180_000 }, () => {
  it("starts blank, keeps typed amounts and emptied cells across a reload, and exports and imports CSV", async () => {
    const app = await openBudget();
    const { page } = app;
    await page.getByText("Only you and the producers you invite can see the budget.").waitFor();
    await page.screenshot({ path: "/tmp/budget-start.png", fullPage: true });
    await page.getByRole("button", { name: "Start blank" }).click();
    await page.getByLabel("What it's for").fill("Script fee");
    const rate = page.getByLabel("Amount in USD").first();
    await rate.fill("1,234.5");
    expect((await stored(app)).lines[0]).toMatchObject({ account: "1100", description: "Script fee", quantity: 1, units: "flat", rate: 123450 });
    await rate.fill("12.34");
    await rate.pressSequentially("5");
    expect(await rate.getAttribute("aria-invalid")).toBe("true");
    expect((await stored(app)).lines[0].rate).toBe(1234);
    await rate.press("Tab");
    expect(await rate.inputValue()).toBe("12.34");
    await page.getByLabel("×", { exact: true }).fill("3");
    await page.getByLabel("×", { exact: true }).fill("");
    await page.getByLabel("Contingency per cent").fill("150");
    expect((await stored(app)).contingencyPct).toBe(10);
    await page.getByLabel("Contingency per cent").fill("");
    await page.getByRole("button", { name: "Add a credit" }).click();
    await page.getByLabel("Credit name").fill("State film incentive");
    await page.locator(".budget-screen").evaluate((el) => el.scrollIntoView());
    await page.screenshot({ path: "/tmp/budget-estimate.png", fullPage: true });
    await page.reload();
    await place(app);
    const after = await stored(app);
    expect(after.contingencyPct).toBe(0);
    expect(after.lines[0].multiplier).toBeUndefined();
    expect(after.credits?.[0]).toMatchObject({ name: "State film incentive", amount: 0 });
    await page.getByRole("button", { name: /1100 Story/ }).click();
    expect(await page.getByLabel("What it's for").inputValue()).toBe("Script fee");

    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Export CSV" }).click()]);
    const exported = join(out, "budget.csv");
    await download.saveAs(exported);
    expect(pythonRows(exported).some((r) => r.includes("Script fee"))).toBe(true);

    const rows = ["Account,Description,Rate", ...Array.from({ length: 10 }, (_, i) => `${i < 2 ? "" : "2000"},Item ${i},10.00`)];
    const file = join(out, "sheet.csv");
    writeFileSync(file, rows.join("\n") + "\n");
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.getByRole("button", { name: "Import CSV…" }).click()]);
    await chooser.setFiles(file);
    await page.getByText("Added 8 lines from sheet.csv. 2 had no account and were left out.").waitFor();
    expect((await stored(app)).lines).toHaveLength(9);
  });

  it("keeps deals with a removed contact, moves a purchase order to committed and names the cost report by its Monday", async () => {
    const budget: Budget = {
      currency: "USD",
      contingencyPct: 10,
      chart: 2,
      lines: [{ id: "bl_1", account: "2000", description: "Gaffer", quantity: 1, units: "flat", rate: 50000 }],
      deals: [{ contactId: "person_9", rate: 10000, unit: "day" }],
      expenses: [{ id: "ex_1", kind: "receipt", date: "2026-03-03", account: "2000", vendor: "Lamps Co", description: "Bulbs", amount: 2500, paid: true }],
    };
    const app = await openBudget(budget);
    const { page } = app;
    await page.getByRole("tab", { name: "Estimate" }).focus();
    await page.keyboard.press("ArrowRight");
    await page.getByText("Removed").waitFor();
    expect(await page.getByRole("button", { name: "Deal memo" }).count()).toBe(0);
    await page.getByLabel("Add a deal for…").selectOption({ label: "Mara Vell (MARA)" });
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.screenshot({ path: "/tmp/budget-deals.png", fullPage: true });

    await page.getByRole("tab", { name: "POs and receipts" }).click();
    await page.getByText("$25.00 paid · $0.00 committed").waitFor();
    await page.getByLabel("Kind").selectOption({ label: "Purchase order" });
    await page.getByText("$0.00 paid · $25.00 committed").waitFor();
    await page.screenshot({ path: "/tmp/budget-actuals.png", fullPage: true });

    await page.getByRole("tab", { name: "Cost report" }).click();
    await page.screenshot({ path: "/tmp/budget-report.png", fullPage: true });
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "CSV" }).click()]);
    expect(download.suggestedFilename()).toBe("Money Test - Cost report 2026-03-02.csv");
    const report = join(out, "report.csv");
    await download.saveAs(report);
    expect(pythonRows(report).length).toBeGreaterThan(2);
    expect(readFileSync(report, "utf8")).toContain("2000");

    await page.reload();
    await place(app);
    const after = await stored(app);
    expect(after.deals?.map((d) => d.contactId)).toEqual(["person_9", "person_1"]);
    expect(after.deals?.[1]).toEqual({ contactId: "person_1", rate: 0, unit: "day" });
    expect(after.expenses?.[0]).toMatchObject({ kind: "po", paid: false });
  });

  it("dates a new expense and the cost report week by the user's own calendar on an American evening", async () => {
    const stored0: Record<string, string> = { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(emptyProduction()) };
    const app = await openApp(site, stored0, { timezoneId: "America/Los_Angeles" } as { bypassCSP?: boolean });
    const { page } = app;
    // 20:00 on Monday 2 March in Los Angeles, already Tuesday in UTC.
    await page.clock.setFixedTime(new Date("2026-03-03T04:00:00Z"));
    await place(app);
    await page.getByRole("tab", { name: "POs and receipts" }).click();
    await page.getByRole("button", { name: "Add", exact: true }).click();
    expect((await stored(app)).expenses?.[0]).toMatchObject({ kind: "receipt", date: "2026-03-02", account: "5200", amount: 0, paid: true });
    await page.getByRole("tab", { name: "Cost report" }).click();
    expect(await page.getByLabel("Week of").inputValue()).toBe("2026-03-02");
  });

  it("keeps its sign-off through receipts and deals; a changed line or an approval of the old kind reads as changed", async () => {
    const budget: Budget = {
      currency: "USD",
      contingencyPct: 10,
      chart: 2,
      lines: [{ id: "bl_1", account: "2000", description: "Gaffer", quantity: 1, units: "flat", rate: 50000 }],
    };
    // Signed before the fingerprint covered only the estimate: it fingerprinted the CSV.
    const older = { id: "ap_1", subject: "budget", label: "budget", by: "Lee", at: "2026-02-20T10:00:00.000Z", decision: "approved", fingerprint: "00000000deadbeef" };
    const app = await openBudget(budget, { ...emptyProduction(), contacts, approvals: [older] } as Production);
    const { page } = app;
    const state = page.locator(".sign-off-state");
    await expect.poll(() => state.textContent()).toMatch(/^Approved by Lee .* · changed since$/);
    await page.getByRole("button", { name: "Sign off" }).click();
    await expect.poll(() => state.textContent()).toMatch(/^Approved by Co-writer [^·]*$/);
    const approvals = () => app.storage().then((s) => (JSON.parse(s["quillary.production"]) as Production).approvals ?? []);
    expect((await approvals()).at(-1)).toMatchObject({ subject: "budget", label: "Budget", decision: "approved" });
    expect((await approvals()).at(-1)).not.toHaveProperty("refId");

    await page.getByRole("tab", { name: "POs and receipts" }).click();
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.getByLabel("Amount", { exact: true }).fill("25.00");
    await page.getByLabel("Amount", { exact: true }).press("Tab");
    await expect.poll(async () => (await stored(app)).expenses?.[0]).toMatchObject({ amount: 2500, paid: true });
    await page.getByRole("tab", { name: "Deals" }).click();
    await page.getByLabel("Add a deal for…").selectOption({ label: "Mara Vell (MARA)" });
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.getByRole("tab", { name: "Estimate" }).click();
    await expect.poll(() => state.textContent()).toMatch(/^Approved by Co-writer [^·]*$/);
    expect(await page.getByRole("button", { name: "Sign off" }).count()).toBe(0);

    await page.getByRole("button", { name: /2000 / }).first().click();
    // the sign-off follows the estimate once typing pauses
    await page.getByLabel("Amount in USD").first().fill("600");
    await page.clock.runFor(300);
    await expect.poll(() => state.textContent()).toMatch(/· changed since$/);
    await page.getByRole("button", { name: "Sign off" }).waitFor();
    await page.getByLabel("Amount in USD").first().fill("500");
    await page.clock.runFor(300);
    await expect.poll(() => state.textContent()).toMatch(/^Approved by Co-writer [^·]*$/);
    await page.getByLabel("Contingency per cent").fill("12");
    await page.clock.runFor(300);
    await expect.poll(() => state.textContent()).toMatch(/· changed since$/);
    // signed before the shown state caught up: the approval is of the newest estimate
    await page.getByLabel("Contingency per cent").fill("13");
    await page.getByRole("button", { name: "Sign off" }).click();
    await page.clock.runFor(300);
    await expect.poll(() => state.textContent()).toMatch(/^Approved by Co-writer [^·]*$/);
    await app.context.close();
  });

  it("drafts the lines from the script and opens an account's lines from the keyboard", async () => {
    const app = await openBudget();
    const { page } = app;
    await page.getByRole("button", { name: "Draft a budget from the script" }).click();
    await page.getByRole("heading", { name: "Top sheet" }).waitFor();
    const lines = (await stored(app)).lines;
    expect(lines.length).toBeGreaterThan(0);
    expect(lines.every((l) => l.rate === 0)).toBe(true);
    const account = page.getByRole("button", { name: /^▸ 1400 / });
    await account.focus();
    await page.keyboard.press("Enter");
    expect(await page.getByRole("button", { name: /^▾ 1400 / }).getAttribute("aria-expanded")).toBe("true");
    expect(await page.getByRole("button", { name: "Add a line here" }).count()).toBe(1);
    // The open account's columns, each line's cells under them.
    const lineTable = page.locator(".account-lines table");
    expect(await lineTable.locator("thead th").allTextContents()).toEqual(["Detail", "Description", "Qty", "Units", "×", "Rate", "Fringe %", "Total", "Actual", ""]);
    const first = lineTable.locator("tbody tr:not(.detail-row)").first();
    expect(await first.locator("td").count()).toBe(10);
    expect(await first.locator("td").nth(7).textContent()).toBe("$0.00");
  });
});
