// The project file as the writer meets it: a large project opens again, a save the host refuses as too
// large says so, and a first start without the keychain says how the work is kept.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { emptyBudget } from "../production/budget";
import { emptyProduction } from "../production/production";
import { notices } from "../app/useNotices";
import { saveNotices } from "../app/useProjectFile";
import { openApp, openInStandInApp, startAppSite, storedOnHiding, type AppSite } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

const secureKeys = ["quillary.draft", "quillary.previs", "quillary.later", "quillary.production", "quillary.budget"];

describe("the project file", { timeout: 120_000 }, () => {
  it("a project of 56 MB, as large as the host saves it, opens again", async () => {
    const app = await openApp(site);
    const file = JSON.stringify({
      app: "quillary",
      version: 1,
      document: { id: "doc_scout", format: "feature", titlePage: { title: "Scout" }, blocks: [{ id: "b1", type: "action", text: "Hi." }] },
      previs: { media: [], frames: [] },
      production: emptyProduction(),
      budget: emptyBudget(),
      later: [],
    });
    const buffer = Buffer.alloc(56_000_000, " ");
    buffer.write(file, 0, "utf8");
    const dir = mkdtempSync(join(tmpdir(), "framewick-open-"));
    try {
      writeFileSync(join(dir, "Scout.quillary"), buffer);
      await app.page.locator('input[data-picker="open-script"]').setInputFiles(join(dir, "Scout.quillary"));
      await app.page.getByText("Opened Scout.quillary.").waitFor({ timeout: 60_000 });
      expect(await app.page.getByLabel("Title").inputValue()).toBe("Scout");
    } finally {
      rmSync(dir, { recursive: true, force: true });
      await app.context.close();
    }
  });

  it("a save the host refuses as too large gives the host's reason", async () => {
    const page = await openInStandInApp(site, { answers: { save_project: { rejectWith: "Project is too large to save" } } });
    await page.locator(".pm-paper").click();
    await page.keyboard.press("Control+s");
    await page.getByRole("alert").getByText(saveNotices.tooLarge, { exact: true }).waitFor();
    await page.context().close();
  });

  it("a first start without the keychain says the work is kept unencrypted until it is back, and it is", async () => {
    const page = await openInStandInApp(site, { answers: { secret_get: { rejectWith: "Keychain unavailable" } } });
    await page.getByRole("alert").getByText(notices.keychainPlain, { exact: true }).waitFor();
    await expect.poll(async () => Object.keys(await storedOnHiding(page)).filter((k) => secureKeys.includes(k)).sort()).toEqual([...secureKeys].sort());
    const stored = await storedOnHiding(page);
    for (const key of secureKeys) expect(() => JSON.parse(stored[key]), key).not.toThrow();
    expect(JSON.parse(stored["quillary.draft"]).titlePage.title).toBe("The Long Night");
    await page.context().close();
  });
});
