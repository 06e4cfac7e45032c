// Comparing with another draft's file in a plain browser: the file is read as Open reads it, and
// the toast says so while it is read, as Open's does.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { openApp, openTopMenu } from "./appPage";
import { appSiteForFile } from "./siteFixture";

const site = appSiteForFile();
const repo = join(import.meta.dirname, "../..");

describe("comparing with a file", { timeout: 120_000 }, () => {
  it("says the PDF is being read, then shows the comparison and clears the toast", async () => {
    const app = await openApp(site);
    const { page } = app;
    // Every toast text the page shows, as it shows it.
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { __toasts: string[] }).__toasts = seen;
      new MutationObserver(() => {
        const text = document.querySelector(".toast .toast-message")?.textContent;
        if (text && seen[seen.length - 1] !== text) seen.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    const file = await openTopMenu(page, "File");
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), file.getByRole("menuitem", { name: "Compare with another draft…" }).click()]);
    await chooser.setFiles({ name: "low-tide.pdf", mimeType: "application/pdf", buffer: readFileSync(join(repo, "testdata/low-tide.pdf")) });
    const sheet = page.getByRole("dialog", { name: "Compare drafts" });
    await sheet.waitFor({ timeout: 60_000 });
    expect(await sheet.locator(".compare-head p").textContent()).toBe("From low-tide.pdf to this draft");
    expect(await page.evaluate(() => (window as unknown as { __toasts: string[] }).__toasts)).toEqual(["Reading low-tide.pdf…"]);
    await expect.poll(() => page.locator(".toast").count()).toBe(0);
    await app.context.close();
  });
});
