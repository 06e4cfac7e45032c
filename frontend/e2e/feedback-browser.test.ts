// The crash, feedback and checklist panels in a build whose feedback goes to a loopback stand-in.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openApp, startAppSite, type AppSite, runFromPalette } from "./appPage";

let site: AppSite;
let standIn: Server;
const received: Record<string, unknown>[] = [];
let answer: "success" | "rate_limited" = "success";

beforeAll(async () => {
  standIn = createServer((req, res) => {
    const cors = { "access-control-allow-origin": "*", "access-control-allow-headers": "content-type" };
    if (req.method === "OPTIONS") return void res.writeHead(204, cors).end();
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      const call = JSON.parse(body) as { path: string; args: Record<string, unknown> };
      if (call.path !== "feedback:send") return void res.writeHead(404, cors).end();
      if (answer === "rate_limited") {
        return void res.writeHead(200, { ...cors, "content-type": "application/json" }).end(JSON.stringify({ status: "error", errorMessage: "rate_limited" }));
      }
      received.push(call.args);
      res.writeHead(200, { ...cors, "content-type": "application/json" }).end(JSON.stringify({ status: "success", value: null }));
    });
  });
  await new Promise<void>((ok) => standIn.listen(0, "127.0.0.1", ok));
  process.env.VITE_FEEDBACK_ADDRESS = `http://127.0.0.1:${(standIn.address() as AddressInfo).port}`;
  process.env.VITE_FEEDBACK_LOOPBACK = "1";
  try {
    site = await startAppSite();
  } finally {
    delete process.env.VITE_FEEDBACK_ADDRESS;
    delete process.env.VITE_FEEDBACK_LOOPBACK;
  }
}, 180_000);
afterAll(async () => {
  await site?.close();
  await new Promise((ok) => standIn?.close(ok));
});

const seen = { "quillary.whatsnew.seen": "0.2.1" };
// The page's policy admits the cloud's own addresses only; the loopback stand-in is let through here.
const open = (stored: Record<string, string>) => openApp(site, stored, { bypassCSP: true });
const throwInPage = (page: Page, message: string) =>
  page.evaluate((m) => window.dispatchEvent(new ErrorEvent("error", { message: m, error: new Error(m) })), message);
const storedCrash = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem("quillary.crash.last") ?? "null"));

describe("crash reports", { timeout: 180_000 }, () => {
  it("keeps one report per 5 s, scrubbed, shows exactly what is sent and sends it only on Send details", async () => {
    received.length = 0;
    const { page, context } = await open(seen);
    const token = "A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8S9t0U1v";
    expect(token.length).toBe(43);
    await throwInPage(
      page,
      `Cannot read "I never left the bayou, Lena." from /home/anna/Scripts/night.quillary via https://read.framewick.example/s/abc#key=${token} token ${token}`,
    );
    const dialog = page.getByRole("dialog", { name: "Something didn't go right" });
    await dialog.waitFor();
    const first = await storedCrash(page);
    expect(first.text).toBe("Cannot read “…” from .../night.quillary via .../abc token …\n" + first.text.split("\n").slice(1).join("\n"));
    for (const gone of ["bayou", "/home/anna", "key=", token]) expect(first.text).not.toContain(gone);
    await page.clock.runFor(3_000);
    await throwInPage(page, "second");
    expect((await storedCrash(page)).text).toBe(first.text);
    await page.clock.runFor(3_000);
    await throwInPage(page, "third");
    expect((await storedCrash(page)).text).toMatch(/^third\n/);
    expect(received).toHaveLength(0);
    await dialog.getByRole("button", { name: "See exactly what would be sent" }).click();
    expect(await dialog.locator("pre").textContent()).toMatch(/^third\n/);
    expect(await dialog.textContent()).toContain("Framewick Studio 0.2.1 on Linux");
    await page.screenshot({ path: "/tmp/framewick-crash-dialog.png" });
    await dialog.getByRole("button", { name: "Send details" }).click();
    await expect.poll(() => received.length).toBe(1);
    expect(received[0]).toMatchObject({ kind: "crash", version: "0.2.1", platform: "Linux" });
    expect(received[0].text).toMatch(/^third\n/);
    await expect.poll(() => page.getByRole("dialog").count()).toBe(0);
    expect(await storedCrash(page)).toBeNull();
    await context.close();
  });

  it("is kept but not offered while another dialog shows: a panel, the palette or the tour", async () => {
    const { page, context } = await open(seen);
    const crash = page.getByRole("dialog", { name: "Something didn't go right" });
    const openers: [string, () => Promise<void>, () => Promise<void>][] = [
      ["Today", () => page.locator(".statusbar .status-today").click(), () => page.keyboard.press("Escape")],
      ["the palette", () => page.keyboard.press("Control+k"), () => page.keyboard.press("Escape")],
      ["the tour", () => runFromPalette(page, "Show the Tour"), () => page.keyboard.press("Escape")],
    ];
    for (const [name, show, hide] of openers) {
      await show();
      await page.clock.runFor(6_000); // past the 5 s between kept reports
      await throwInPage(page, `while ${name} shows`);
      expect((await storedCrash(page)).text, name).toMatch(new RegExp(`^while ${name} shows`));
      expect(await crash.count(), name).toBe(0);
      await hide();
    }
    await page.clock.runFor(6_000);
    await throwInPage(page, "with nothing open");
    await crash.waitFor();
    await context.close();
  });

  it("a stored report opens at start, and Not now clears it", async () => {
    const { page, context } = await open({ ...seen, "quillary.crash.last": JSON.stringify({ at: "2026-03-01T00:00:00Z", text: "boom" }) });
    const dialog = page.getByRole("dialog", { name: "Something didn't go right" });
    await dialog.waitFor();
    await dialog.getByRole("button", { name: "Not now" }).click();
    expect(await storedCrash(page)).toBeNull();
    await context.close();
  });
});

async function openFromMenu(page: Page, item: string, title: string) {
  await runFromPalette(page, item.replace(/…$/, ""));
  return page.getByRole("dialog", { name: title });
}

describe("feedback and the checklist", { timeout: 180_000 }, () => {
  it("sends the note with steps, the contact only when given, and says when the day's limit is reached", async () => {
    received.length = 0;
    answer = "success";
    const { page, context } = await open(seen);
    let dialog = await openFromMenu(page, "Send Feedback…", "Send feedback");
    const send = dialog.getByRole("button", { name: "Send" });
    expect(await send.isDisabled()).toBe(true);
    await dialog.getByLabel("What happened, or what would help?").fill("  Tab skipped the parenthetical. ");
    await dialog.getByLabel("Steps to see it again (optional)").fill("1. Typed a name\n2. Pressed Tab");
    await page.screenshot({ path: "/tmp/framewick-feedback-dialog.png" });
    await send.click();
    await dialog.getByText("It's on its way.").waitFor();
    expect(received).toHaveLength(1);
    const record = received[0];
    expect(Object.keys(record)).toEqual(["kind", "text", "version", "platform", "install"]);
    expect(record.text).toBe("Tab skipped the parenthetical.\n\nSteps:\n1. Typed a name\n2. Pressed Tab");
    expect(record.install).toMatch(/^[0-9a-f]{36}$/);
    await dialog.getByRole("button", { name: "Done" }).click();

    dialog = await openFromMenu(page, "Send Feedback…", "Send feedback");
    await dialog.getByLabel("What happened, or what would help?").fill("Thanks!");
    await dialog.getByLabel("Your email, if you'd like a reply (optional)").fill(" anna@example.com ");
    await dialog.getByRole("button", { name: "Send" }).click();
    await dialog.getByText("It's on its way.").waitFor();
    expect(received[1]).toMatchObject({ text: "Thanks!", contact: "anna@example.com" });
    expect(Object.values(received[1]).includes(null)).toBe(false);
    await dialog.getByRole("button", { name: "Done" }).click();

    answer = "rate_limited";
    dialog = await openFromMenu(page, "Send Feedback…", "Send feedback");
    expect(await dialog.getByLabel("Your email, if you'd like a reply (optional)").inputValue()).toBe("anna@example.com");
    await dialog.getByLabel("What happened, or what would help?").fill("Once more");
    await dialog.getByRole("button", { name: "Send" }).click();
    await dialog.getByRole("alert").waitFor();
    expect(await dialog.getByRole("alert").textContent()).toBe("That's a lot for one day. Try again tomorrow.");
    expect(await dialog.getByLabel("What happened, or what would help?").inputValue()).toBe("Once more");
    answer = "success";
    await context.close();
  });

  it("the checklist sends once a task is ticked or a note is written", async () => {
    received.length = 0;
    const { page, context } = await open(seen);
    const dialog = await openFromMenu(page, "Tester Checklist", "Tester checklist");
    const send = dialog.getByRole("button", { name: "Send my notes" });
    expect(await send.isDisabled()).toBe(true);
    expect(await dialog.textContent()).toContain("0 of 8 so far.");
    expect(await dialog.textContent()).toContain("File › People and Devices…, then scan the code with the companion app.");
    await dialog.getByLabel("Tab through the elements: note").fill("Felt natural");
    expect(await send.isDisabled()).toBe(false);
    await dialog.getByLabel("Tab through the elements: note").fill("");
    expect(await send.isDisabled()).toBe(true);
    await dialog.getByRole("checkbox").first().check();
    expect(await dialog.textContent()).toContain("1 of 8 so far.");
    await page.screenshot({ path: "/tmp/framewick-checklist.png" });
    await send.click();
    await dialog.getByRole("button", { name: "Sent. Thank you" }).waitFor();
    expect(String(received[0].text).split("\n").slice(0, 3)).toEqual(["Tester checklist", "[x] Write a scene", "[ ] Tab through the elements"]);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("quillary.tester.checks") ?? "{}"));
    expect(stored.write).toEqual({ done: true, note: "" });
    await context.close();
  });
});
