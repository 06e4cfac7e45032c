// Undo and redo on four keyboard layouts, in the application in headless Chromium: each key event is
// sent as that layout really produces it (the character it gives and the key's place), and Ctrl+Z
// undoes and Ctrl+Y or Ctrl+Shift+Z redoes, in the script page and outside it.
import type { CDPSession, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openApp, startAppSite, type AppSite } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

/** A key as a layout produces it: the character it gives, its place, and its key code. */
interface LayoutKey {
  key: string;
  shifted: string;
  code: string;
  keyCode: number;
}

const layouts: [string, { z: LayoutKey; y: LayoutKey }][] = [
  ["US", { z: { key: "z", shifted: "Z", code: "KeyZ", keyCode: 90 }, y: { key: "y", shifted: "Y", code: "KeyY", keyCode: 89 } }],
  ["German QWERTZ", { z: { key: "z", shifted: "Z", code: "KeyY", keyCode: 90 }, y: { key: "y", shifted: "Y", code: "KeyZ", keyCode: 89 } }],
  ["French AZERTY", { z: { key: "z", shifted: "Z", code: "KeyW", keyCode: 90 }, y: { key: "y", shifted: "Y", code: "KeyY", keyCode: 89 } }],
  ["Russian", { z: { key: "я", shifted: "Я", code: "KeyZ", keyCode: 90 }, y: { key: "н", shifted: "Н", code: "KeyY", keyCode: 89 } }],
];

const ctrl = 2;
const shift = 8;

/** Ctrl (and Shift) held, the key pressed and let go, as real key events. */
async function press(cdp: CDPSession, k: LayoutKey, withShift = false): Promise<void> {
  const modifiers = ctrl | (withShift ? shift : 0);
  const key = withShift ? k.shifted : k.key;
  await cdp.send("Input.dispatchKeyEvent", { type: "rawKeyDown", key: "Control", code: "ControlLeft", windowsVirtualKeyCode: 17, modifiers: ctrl });
  if (withShift) {
    await cdp.send("Input.dispatchKeyEvent", { type: "rawKeyDown", key: "Shift", code: "ShiftLeft", windowsVirtualKeyCode: 16, modifiers });
  }
  await cdp.send("Input.dispatchKeyEvent", { type: "rawKeyDown", key, code: k.code, windowsVirtualKeyCode: k.keyCode, nativeVirtualKeyCode: k.keyCode, modifiers });
  await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key, code: k.code, windowsVirtualKeyCode: k.keyCode, nativeVirtualKeyCode: k.keyCode, modifiers });
  if (withShift) await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: "Shift", code: "ShiftLeft", windowsVirtualKeyCode: 16, modifiers: ctrl });
  await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: "Control", code: "ControlLeft", windowsVirtualKeyCode: 17, modifiers: 0 });
}

const heading = (page: Page) => page.locator('.pm-paper [data-type="scene_heading"]').first();

describe("undo and redo on every keyboard", { timeout: 120_000 }, () => {
  it.each(layouts)("on a %s keyboard Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo", async (_name, keys) => {
    const app = await openApp(site);
    const { page } = app;
    const cdp = await page.context().newCDPSession(page);
    const before = "EXT. BAYOU ROAD - NIGHT";
    const after = `${before} 2`;
    await heading(page).click();
    await page.keyboard.press("End");
    await page.keyboard.type(" 2");
    expect(await heading(page).textContent()).toBe(after);

    const steps: [string, () => Promise<void>, string][] = [
      // Nothing to redo yet: the key that gives Y does not undo, wherever it sits.
      ["Ctrl+Y", () => press(cdp, keys.y), after],
      ["Ctrl+Z", () => press(cdp, keys.z), before],
      ["Ctrl+Y", () => press(cdp, keys.y), after],
      ["Ctrl+Z", () => press(cdp, keys.z), before],
      ["Ctrl+Shift+Z", () => press(cdp, keys.z, true), after],
    ];
    const seen: [string, string | null][] = [];
    for (const [label, run] of steps) {
      await run();
      seen.push([label, await heading(page).textContent()]);
    }
    expect(seen).toEqual(steps.map(([label, , text]) => [label, text]));

    // The window's keys do the same with the script page not focused.
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await press(cdp, keys.z);
    expect(await heading(page).textContent()).toBe(before);
    await press(cdp, keys.y);
    expect(await heading(page).textContent()).toBe(after);
    await cdp.detach();
    await app.context.close();
  });
});
