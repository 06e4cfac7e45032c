// One place's fault stays in that place: the words outside it are kept, the place says what failed
// and the crash report hears of it, and the place draws again when asked or when another is chosen.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { expect, it } from "vitest";
import { bundle } from "./browserBundle";
import { bundleSiteForFile } from "./siteFixture";

const here = dirname(fileURLToPath(import.meta.url));
const site = bundleSiteForFile(() => bundle([join(here, "placeBoundaryEntry.tsx")]));

it("keeps a failing place to itself and draws it again when asked", async () => {
  const page = await site.browser.newPage();
  await page.goto(site.address);
  await page.evaluate(() => {
    const seen: string[] = [];
    (globalThis as { seen?: string[] }).seen = seen;
    addEventListener("error", (e) => seen.push(String((e as ErrorEvent).error?.message ?? e.message)));
  });
  await page.waitForFunction(() => "mountPlace" in globalThis);
  await page.evaluate(() => (globalThis as unknown as { mountPlace(): void }).mountPlace());
  const alert = page.getByRole("alert");
  await expect.poll(() => alert.textContent()).toContain(
    "Breakdown couldn't be shown: The sheet's list is not a list. Your work is kept, and the other places still open.",
  );
  expect(await page.getByLabel("Outside").inputValue()).toBe("Kept words");
  expect(await page.evaluate(() => (globalThis as { seen?: string[] }).seen)).toContain("The sheet's list is not a list.");

  await page.getByLabel("Outside").fill("Still typing");
  await page.getByRole("button", { name: "Try again" }).click();
  await alert.waitFor();
  await page.getByRole("button", { name: "Switch" }).click();
  await page.getByText("The page").waitFor();
  await page.evaluate(() => (globalThis as unknown as { mendPlace(): void }).mendPlace());
  await page.getByRole("button", { name: "Switch" }).click();
  await page.getByText("The sheet").waitFor();
  expect(await alert.count()).toBe(0);
  expect(await page.getByLabel("Outside").inputValue()).toBe("Still typing");
  await page.close();
});
