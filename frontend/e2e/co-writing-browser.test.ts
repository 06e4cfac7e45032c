// Two windows of the real app writing together through the LAN session: one runs the hub, the
// other joins it with a Writer code, and every frame crosses a stand-in for the host's relay. A key
// typed just before the other writer's change arrives stays on both.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { makeBlock, makeDocument } from "../model/document";
import { pauseClockSoon, startAppSite, type AppSite } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 120_000);
afterAll(async () => {
  await site?.close();
});

type Bridge = { __emit(event: string, payload: unknown): void };

/** The host's relay between the two windows: the hub's connections and the joiner's, frame by frame, in order. */
function loopRelay() {
  let hub: Page | null = null;
  let joiner: Page | null = null;
  let next = 0;
  const queues = new Map<Page, Promise<unknown>>();
  const emit = (page: Page | null, event: string, payload: unknown) => {
    if (!page) return;
    const queued = (queues.get(page) ?? Promise.resolve()).then(() => page.evaluate(([e, p]) => (window as unknown as Bridge).__emit(e, p), [event, payload] as const)).catch(() => {});
    queues.set(page, queued);
  };
  return (page: Page, cmd: string, args: { port?: number; conn?: number; data?: string }): unknown => {
    switch (cmd) {
      case "lan_start":
        hub = page;
        return args.port;
      case "lan_address":
        return "127.0.0.1";
      case "lan_join": {
        joiner = page;
        const conn = ++next;
        emit(hub, "lan-open", { conn });
        return conn;
      }
      case "lan_send":
        if (page === hub) emit(joiner, "join-frame", { conn: args.conn, data: args.data });
        else emit(hub, "lan-frame", { conn: args.conn, data: args.data });
        return null;
      case "lan_close":
        emit(page === hub ? joiner : hub, page === hub ? "join-close" : "lan-close", { conn: args.conn });
        return null;
      default:
        return null;
    }
  };
}

/** One window of the app inside a stand-in for the desktop's bridge: its own keychain, the LAN commands through `relay`. */
async function openWindow(relay: ReturnType<typeof loopRelay>, stored: Record<string, string> = {}): Promise<Page> {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  // Time runs until the test stops it.
  await page.clock.install();
  await page.exposeBinding("__lanCall", ({ page: from }, cmd: string, args: Record<string, unknown>) => relay(from, cmd, args));
  await page.addInitScript((items) => {
    if (!sessionStorage.getItem("seeded")) {
      sessionStorage.setItem("seeded", "1");
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    }
    const w = window as unknown as Record<string, unknown>;
    const secrets = new Map<string, string>();
    const heard = new Map<string, Set<(payload: unknown) => void>>();
    w.__emit = (event: string, payload: unknown) => heard.get(event)?.forEach((handler) => handler(payload));
    w.__framewickBridge = {
      invoke: async (cmd: string, args: { key?: string; value?: string } = {}) => {
        if (cmd.startsWith("lan_")) return (w.__lanCall as (cmd: string, args: unknown) => Promise<unknown>)(cmd, args);
        if (cmd === "secret_get") return secrets.get(args.key!) ?? null;
        if (cmd === "secret_set") secrets.set(args.key!, args.value!);
        if (cmd === "secret_delete") secrets.delete(args.key!);
        if (cmd === "plugin:app|version") return "0.2.1";
        if (cmd === "list_projects" || cmd === "list_backups") return [];
        return null;
      },
      listen: (event: string, handler: (payload: unknown) => void) => {
        const set = heard.get(event) ?? new Set();
        set.add(handler);
        heard.set(event, set);
        return () => void set.delete(handler);
      },
      ready: () => {},
    };
  }, stored);
  await page.goto(site.url);
  await page.locator(".app").waitFor();
  return page;
}

const peopleAndDevices = async (page: Page) => {
  await page.evaluate(() => (window as unknown as Bridge).__emit("menu", { id: "File/People and Devices…" }));
  const panel = page.getByRole("dialog", { name: "People and devices" });
  await panel.waitFor();
  return panel;
};

/** The script's blocks as the editor shows them, without the co-writers' carets. */
const shown = (page: Page) =>
  page.locator(".ProseMirror [data-block]").evaluateAll((blocks) =>
    blocks.map((b) => {
      const copy = b.cloneNode(true) as HTMLElement;
      copy.querySelectorAll(".cowriter-caret").forEach((caret) => caret.remove());
      return copy.textContent ?? "";
    }),
  );

/** Puts the caret at the end of the block. */
const caretAtEnd = async (page: Page, blockId: string) => {
  await page.locator(`[data-block="${blockId}"]`).click();
  await page.keyboard.press("End");
};

describe("writing together through the LAN session", { timeout: 180_000 }, () => {
  it('typing "Hello!" while the co-writer\'s "World?" arrives keeps the "!" in both windows, and a change that arrives is one undo step', async () => {
    const relay = loopRelay();
    const script = { ...makeDocument("feature", [makeBlock("action", "Hello", { id: "b1" })]), id: "loopdoc" };
    const dana = await openWindow(relay, { "quillary.draft": JSON.stringify(script) });
    const sam = await openWindow(relay);
    const errors: string[] = [];
    for (const page of [dana, sam]) page.on("pageerror", (e) => errors.push(e.message));

    // Dana turns the hub on and makes a Writer code; Sam joins with it and gets her script.
    const hubPanel = await peopleAndDevices(dana);
    await hubPanel.getByRole("checkbox", { name: "On-set sync" }).click();
    await hubPanel.getByText("is the hub at 127.0.0.1:", { exact: false }).waitFor();
    await hubPanel.getByLabel("Role").selectOption("writer");
    await hubPanel.getByRole("button", { name: "Show pairing code" }).click();
    const code = await hubPanel.getByRole("textbox", { name: "Pairing code" }).inputValue();
    await dana.keyboard.press("Escape");
    const joinPanel = await peopleAndDevices(sam);
    await joinPanel.getByLabel("Co-writer's code").fill(code);
    await joinPanel.getByRole("button", { name: "Join" }).click();
    await joinPanel.getByText("connected", { exact: false }).waitFor();
    await sam.keyboard.press("Escape");
    await expect.poll(() => shown(sam)).toEqual(["Hello"]);

    // Dana's window draws no frame while her key waits, so the engine has not heard of it yet.
    await caretAtEnd(dana, "b1");
    await pauseClockSoon(dana, 1_000);
    await dana.keyboard.type("!");
    await caretAtEnd(sam, "b1");
    await sam.keyboard.press("Enter");
    await sam.keyboard.type("World?");
    await expect.poll(() => shown(dana)).toContain("World?");
    expect(await shown(dana)).toEqual(["Hello!", "World?"]);
    await dana.clock.resume();
    await expect.poll(async () => JSON.stringify(await shown(sam)) === JSON.stringify(await shown(dana))).toBe(true);
    expect(await shown(sam)).toEqual(["Hello!", "World?"]);
    expect(await shown(dana)).toEqual(["Hello!", "World?"]);

    // A change that arrives from the co-writer is one undo step in Dana's window: undo brings back
    // the page she had, for both.
    await caretAtEnd(sam, "b1");
    await sam.keyboard.insertText(" Again.");
    await expect.poll(() => shown(dana)).toEqual(["Hello! Again.", "World?"]);
    await caretAtEnd(dana, "b1");
    await dana.keyboard.press("Control+z");
    await expect.poll(() => shown(dana)).toEqual(["Hello!", "World?"]);
    await expect.poll(() => shown(sam)).toEqual(["Hello!", "World?"]);
    expect(errors).toEqual([]);
  });
});
