// The breakdown's reports in a browser: the CSVs read back by Python's csv module, the PDFs by pdftotext,
// and the review after rewrites, its changes read back after a reload.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyProduction, type Production, type Tag } from "../production/production";
import { openApp, startAppSite, type AppPage, type AppSite } from "./appPage";

let site: AppSite;
const out = mkdtempSync(join(tmpdir(), "breakdown-reports-"));
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
  rmSync(out, { recursive: true, force: true });
});

const doc = parseFountain(
  `Title: Reports Test

INT. FARMHOUSE - NIGHT

MARA draws the gun.

EXT. BARN - DAY

The revolver lies in the hay.
`,
  "feature",
);
const headings = doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
const [S1, S2] = headings;
const action = doc.blocks.find((b) => b.type === "action")!.id;
const tag = (id: string, sceneId: string, category: string, name: string, more: Partial<Tag> = {}): Tag => ({ id, sceneId, category, name, ...more });
const production: Production = {
  ...emptyProduction(),
  tags: [
    tag("t1", S1, "props", "Gun"),
    tag("t2", S2, "props", "Revolver", { quantity: 2 }),
    tag("t3", S1, "cast", "Mara"),
    tag("t4", S1, "props", "Lantern", { blockId: action, range: { start: 0, end: 7 }, note: "lit" }),
    tag("t5", "cut-scene", "props", "Rope"),
    tag("t6", "cut-scene", "props", "Bucket"),
  ],
  elements: [{ id: "e1", category: "props", name: "Revolver", vendor: "Prop House", cost: 40, status: "approved" }],
  sceneBreakdowns: [{ sceneId: S2, reviewed: "checked before a rewrite" }],
};

async function openReports(): Promise<AppPage> {
  const app = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(production) });
  await app.page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Breakdown" }).click();
  await app.page.getByRole("group", { name: "Breakdown view" }).getByRole("button", { name: "Reports" }).click();
  return app;
}
const stored = async (app: AppPage) => JSON.parse((await app.storage())["quillary.production"]) as Production;
const readCsv = (file: string) =>
  JSON.parse(execFileSync("python3", ["-c", "import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig')))))", file]).toString()) as string[][];

describe("the breakdown reports", { timeout: 180_000 }, () => {
  it("downloads each report under its name, for the chosen department", async () => {
    const app = await openReports();
    const { page } = app;
    const reports = page.getByRole("region", { name: "Reports" });
    await page.screenshot({ path: "/tmp/breakdown-reports.png", fullPage: true });
    expect(await reports.getByRole("button", { name: "Daily category totals (CSV)" }).isDisabled()).toBe(true);
    await reports.getByText("Needs a stripboard first.").waitFor();
    await reports.getByText("Each scene on one line in script order. Make a stripboard to get shooting order.").waitFor();

    const save = async (button: string, file: string) => {
      const [d] = await Promise.all([page.waitForEvent("download"), reports.getByRole("button", { name: button }).click()]);
      await d.saveAs(join(out, file));
      return d.suggestedFilename();
    };
    expect(await save("Breakdown sheets (PDF)", "sheets.pdf")).toBe("Reports Test breakdown sheets.pdf");
    const sheets = execFileSync("pdftotext", [join(out, "sheets.pdf"), "-"]).toString();
    expect(sheets).toContain("FARMHOUSE");
    expect(sheets).toContain("BARN");

    await reports.getByLabel("Department for the reports below:").selectOption({ label: "Props" });
    await reports.getByText("One row per scene with its header, flags and props, for a spreadsheet or scheduling software.").waitFor();
    expect(await save("Element report (CSV)", "props.csv")).toBe("Reports Test props.csv");
    const rows = readCsv(join(out, "props.csv"));
    const names = rows.map((r) => r.join(" | "));
    expect(names.some((r) => r.includes("Revolver") && r.includes("Prop House"))).toBe(true);
    expect(names.some((r) => r.includes("Mara"))).toBe(false);
    expect(rows.find((r) => r.includes("Revolver"))?.[rows[0].indexOf("Status")]).toBe("Approved");
    expect(await save("Breakdown summary (CSV)", "summary.csv")).toBe("Reports Test props breakdown summary.csv");
    expect(readCsv(join(out, "summary.csv")).length).toBeGreaterThanOrEqual(3);
    expect(await save("Element detail (PDF)", "detail.pdf")).toBe("Reports Test props element detail.pdf");
    expect(execFileSync("pdftotext", [join(out, "detail.pdf"), "-"]).toString()).toContain("Revolver");
    expect(execFileSync("pdftotext", [join(out, "detail.pdf"), "-"]).toString()).toContain("Status: Approved");
    expect(await save("Safety report (CSV)", "safety.csv")).toBe("Reports Test safety report.csv");
    expect(await save("One-liner (CSV)", "one.csv")).toBe("Reports Test one-liner.csv");
    expect(readCsv(join(out, "one.csv")).some((r) => r.join(" ").includes("FARMHOUSE"))).toBe(true);
    await app.context.close();
  });

  it("reviews the breakdown after rewrites, and keeps the choices across a reload", async () => {
    const app = await openReports();
    const { page } = app;
    const reports = page.getByRole("region", { name: "Reports" });
    const rewritten = reports.getByRole("region", { name: "Rewritten since checked" });
    // The views in their order; Reports carries what needs attention: a rewritten scene, a lost tag, two cut ones.
    const views = page.getByRole("group", { name: "Breakdown view" }).getByRole("button");
    const reportsView = page.getByRole("group", { name: "Breakdown view" }).getByRole("button", { name: /^Reports/ });
    expect((await views.allTextContents()).map((t) => t.replace(/ \d+$/, ""))).toEqual(["Sheets", "Elements", "Suggestions", "Reports", "Categories"]);
    expect(await reportsView.textContent()).toBe("Reports 4");
    expect(await reportsView.getAttribute("class")).toContain("attention");
    await rewritten.getByRole("button", { name: "2. EXT. BARN - DAY" }).click();
    await page.getByRole("article").getByText("BARN").first().waitFor();
    await page.getByRole("group", { name: "Breakdown view" }).getByRole("button", { name: "Reports" }).click();
    await rewritten.getByRole("button", { name: "Looks right" }).click();
    await expect.poll(async () => (await stored(app)).sceneBreakdowns.find((b) => b.sceneId === S2)?.reviewed).not.toBe("checked before a rewrite");
    const lost = reports.getByRole("region", { name: "Tagged words no longer in the script" });
    await lost.getByText("Lantern · Props · scene 1").waitFor();
    await lost.getByRole("button", { name: "Keep it" }).click();
    await reports.getByRole("button", { name: "Remove these 2" }).click();
    await reports.getByText("The breakdown is in step with the script. Scenes you mark as checked are watched for rewrites.").waitFor();
    expect(await reportsView.textContent()).toBe("Reports");
    expect(await reportsView.getAttribute("class")).toBeNull();
    await page.reload();
    const p = await stored(app);
    expect(p.tags.find((t) => t.id === "t4")).toEqual({ id: "t4", sceneId: S1, category: "props", name: "Lantern", note: "lit" });
    expect(p.tags.map((t) => t.id)).toEqual(["t1", "t2", "t3", "t4"]);
    await app.context.close();
  });
});
