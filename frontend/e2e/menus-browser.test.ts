// The menus in a plain browser: the top bar's own menus, and the few browser keys that run the
// menu model's entries by their action ids.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openApp, startAppSite, type AppSite } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

describe("the menus in a browser", { timeout: 120_000 }, () => {
  it("draws the top bar's three menus, and closes one by Escape, an outside press or a choice", async () => {
    const app = await openApp(site);
    const { page } = app;
    const tops = await page.locator(".topbar .top-menu > button").allTextContents();
    expect(tops).toEqual(["File", "Revisions", "Export"]);
    const file = page.getByRole("button", { name: "File" });
    await file.click();
    const menu = page.getByRole("menu", { name: "File" });
    expect(await menu.getByRole("menuitemcheckbox", { name: "Feature screenplay" }).getAttribute("aria-checked")).toBe("true");
    await page.screenshot({ path: "/tmp/frame-file-menu.png" });
    await page.keyboard.press("Escape");
    expect(await menu.count()).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("File");
    await file.click();
    await page.locator(".workspace").click({ position: { x: 5, y: 5 } });
    expect(await menu.count()).toBe(0);
    await page.locator('.topbar button[data-menu="Export"]').click();
    expect(await page.getByRole("menu", { name: "Export" }).getByRole("menuitem", { name: "Fountain" }).count()).toBe(1);
    await page.locator('.topbar button[data-menu="Revisions"]').click();
    expect(await page.getByRole("menu", { name: "Export" }).count()).toBe(0);
    expect(await page.getByRole("menu", { name: "Revisions" }).count()).toBe(1);
    await page.getByRole("menu", { name: "Revisions" }).getByRole("menuitem", { name: "Start Blue revision" }).click();
    expect(await page.getByRole("menu", { name: "Revisions" }).count()).toBe(0);
    await app.context.close();
  });

  it("runs Find, Find and Replace and the script format from the model", async () => {
    const app = await openApp(site);
    const { page } = app;
    await page.locator(".pm-paper [data-type=action]").first().click();
    await page.keyboard.press("Control+f");
    await page.clock.runFor(10); // the command reaches the editor after the key's own event
    await page.locator(".find-bar").waitFor();
    await page.keyboard.press("Escape");
    await page.locator(".pm-paper [data-type=action]").first().click();
    await page.keyboard.press("Control+Alt+f");
    await page.clock.runFor(10);
    await page.locator(".find-bar").getByText(/Replace/).first().waitFor();
    await page.getByRole("button", { name: "File" }).click();
    await page.getByRole("menuitemcheckbox", { name: "Stage play" }).click();
    await page.getByRole("button", { name: "File" }).click();
    expect(await page.getByRole("menuitemcheckbox", { name: "Stage play" }).getAttribute("aria-checked")).toBe("true");
    await page.keyboard.press("Escape");
    await page.keyboard.press("Control+z");
    await page.getByRole("button", { name: "File" }).click();
    expect(await page.getByRole("menuitemcheckbox", { name: "Feature screenplay" }).getAttribute("aria-checked")).toBe("true");
    await app.context.close();
  });

  it("runs the rest of the browser keys: next and previous match, the palette, the table read", async () => {
    const app = await openApp(site);
    const { page } = app;
    const key = async (k: string) => {
      await page.keyboard.press(k);
      await page.clock.runFor(10);
    };
    await page.locator(".pm-paper [data-type=action]").first().click();
    await key("Control+f");
    await page.getByLabel("Find", { exact: true }).fill("Lafayette");
    await page.clock.runFor(300);
    expect(await page.locator(".find-bar .find-count").textContent()).toBe("2 matches");
    // With the caret back in the page, each key selects the next or the previous match.
    await page.locator(".pm-paper [data-type=action]").first().click();
    const seen: (string | null)[] = [];
    for (const k of ["Control+g", "Control+g", "Control+Shift+g"]) {
      await key(k);
      seen.push(
        await page.evaluate(() => {
          const s = getSelection()!;
          const block = (s.anchorNode instanceof Element ? s.anchorNode : s.anchorNode?.parentElement)?.closest(".block");
          return `${s.toString()} in ${block?.textContent}`;
        }),
      );
    }
    expect(seen).toEqual([
      "Lafayette in You said that in Lafayette.",
      "Lafayette in And I was right in Lafayette.",
      "Lafayette in You said that in Lafayette.",
    ]);
    await key("Escape");
    await page.locator(".pm-paper [data-type=action]").first().click();
    await key("Control+j");
    await page.getByRole("dialog", { name: "Jump to anything" }).waitFor();
    await key("Escape");
    expect(await page.getByRole("dialog", { name: "Jump to anything" }).count()).toBe(0);
    await page.locator(".pm-paper [data-type=action]").first().click();
    await key("Control+Shift+r");
    await page.getByRole("region", { name: "Table read" }).waitFor();
    await key("Control+Shift+r");
    await page.clock.runFor(100);
    expect(await page.getByRole("region", { name: "Table read" }).count()).toBe(0);
    await app.context.close();
  });
});
