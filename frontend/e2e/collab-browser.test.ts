// The sharing panels in a plain browser: reachable from the File menu, keyboard-operable, and
// without pairing or joining outside the app.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { editorTookSelection, openApp, openInStandInApp, startAppSite, type AppSite, openTopMenu } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

const shots = process.env.FRAMEWICK_SHOTS;

describe("sharing panels in a browser", { timeout: 120_000 }, () => {
  it("People and devices asks for the cloud's addresses first and offers no pairing or joining", async () => {
    const { page, storage } = await openApp(site);
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await (await openTopMenu(page, "File")).getByRole("menuitem", { name: "People and devices…" }).click();
    const panel = page.getByRole("dialog", { name: "People and devices" });
    await panel.waitFor();
    await expect.poll(() => panel.getByText("On-set sync over Wi-Fi runs in the Framewick Studio desktop app.", { exact: false }).count()).toBe(1);
    expect(await panel.getByText("Pair a new device").count()).toBe(0);
    expect(await panel.getByText("Write together").count()).toBe(0);
    const save = panel.getByRole("button", { name: "Save" });
    expect(await save.isDisabled()).toBe(true);
    if (shots) await page.screenshot({ path: `${shots}/people-addresses.png` });
    // Typed from the keyboard: the first field has the focus.
    await page.keyboard.type("http://cloud.example.com");
    await panel.getByText("Use an https address; plain http works only for 127.0.0.1 or localhost.").waitFor();
    await page.keyboard.press("Tab");
    await page.keyboard.type("https://read.example.com/reader/");
    expect(await save.isDisabled()).toBe(true);
    // The page's connection rule admits no such cloud: refused here, with the hosts it does admit.
    await panel.getByLabel("Cloud address").fill("https://cloud.example.com/path?q=1");
    const own = new URL(site.url);
    await panel.getByText(`Framewick Studio can reach only these cloud hosts: ${own.host}, *.convex.cloud, cloud.framewick.example. This address isn't on one of them.`).waitFor();
    expect(await panel.getByLabel("Cloud address").getAttribute("aria-invalid")).toBe("true");
    expect(await save.isDisabled()).toBe(true);
    if (shots) await page.screenshot({ path: `${shots}/people-address-refused.png` });
    // The page's own origin is admitted; it answers no cloud calls.
    await panel.getByLabel("Cloud address").fill(`${own.origin}/path?q=1`);
    expect(await panel.getByText("Framewick Studio can reach only", { exact: false }).count()).toBe(0);
    expect(await save.isDisabled()).toBe(false);
    await save.click();
    expect(JSON.parse((await storage())["quillary.cloud"])).toEqual({ convexUrl: own.origin, readerUrl: "https://read.example.com/reader" });
    await panel.getByRole("button", { name: "Sign in" }).waitFor();
    await panel.getByRole("heading", { name: "Invite by link" }).waitFor();
    expect(await panel.getByRole("button", { name: "Sign in" }).isDisabled()).toBe(true);
    await panel.getByRole("button", { name: "Create an account" }).click();
    await panel.getByLabel("Password (at least 10 characters)").waitFor();
    if (shots) await page.screenshot({ path: `${shots}/people-signup.png`, fullPage: true });
    // The page's own server is no cloud, so a sign-up says it couldn't be made.
    await panel.getByLabel("Email").fill("dana@example.com");
    await panel.getByLabel("Password (at least 10 characters)").fill("long enough pass");
    await panel.getByRole("button", { name: "Create account" }).click();
    await panel.getByText("Couldn't create the account.", { exact: false }).waitFor();
    await page.keyboard.press("Escape");
    expect(await page.getByRole("dialog").count()).toBe(0);
    expect(errors).toEqual([]);
  });

  it("an invite asked for before signing in says to sign in, not that the connection failed", async () => {
    const own = new URL(site.url).origin;
    const { page } = await openApp(site, { "quillary.cloud": JSON.stringify({ convexUrl: own, readerUrl: "https://read.example.com" }) });
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await (await openTopMenu(page, "File")).getByRole("menuitem", { name: "People and devices…" }).click();
    const invite = page.getByRole("dialog", { name: "People and devices" }).getByRole("region", { name: "Invite by link" });
    await invite.getByLabel("Their name").fill("Dana Park");
    await invite.getByRole("button", { name: "Make invite link" }).click();
    await invite.getByText("Sign in to your Framewick Studio account first.").waitFor();
    expect(await invite.getByText("Couldn't make the invite", { exact: false }).count()).toBe(0);
    expect(await invite.getByText("For Dana Park").count()).toBe(0);
    expect(await invite.getByRole("button", { name: "Make invite link" }).isDisabled()).toBe(false);
    if (shots) await page.screenshot({ path: `${shots}/invite-sign-in.png` });
    expect(errors).toEqual([]);
  });

  it("the share dialog shows the account form once addresses exist, with the cloud settings button", async () => {
    const { page } = await openApp(site, { "quillary.cloud": JSON.stringify({ convexUrl: "https://cloud.example.com", readerUrl: "https://read.example.com" }) });
    await (await openTopMenu(page, "Export")).getByRole("menuitem", { name: "Share a read-only link…" }).click();
    const panel = page.getByRole("dialog", { name: "Share a read-only link" });
    await panel.getByText("Sign in to your Framewick Studio account to use the cloud.").waitFor();
    await panel.getByRole("button", { name: "Cloud settings" }).click();
    expect(await panel.getByLabel("Reader address").inputValue()).toBe("https://read.example.com");
    if (shots) await page.screenshot({ path: `${shots}/share-settings.png` });
    await panel.getByRole("button", { name: "Close" }).click();
    expect(await page.getByRole("dialog").count()).toBe(0);
  });

  it("keeps the co-writer name typed in People and devices for notes and sign-offs after a restart", async () => {
    const page = await openInStandInApp(site);
    const people = async () => {
      await page.evaluate(() => (window as unknown as { __chooseMenu(id: string): void }).__chooseMenu("File/People and Devices…"));
      const panel = page.getByRole("dialog", { name: "People and devices" });
      await panel.waitFor();
      return panel.getByLabel("Your name, shown beside your cursor");
    };
    await (await people()).fill("Dana Reyes");
    expect(await page.evaluate(() => localStorage.getItem("quillary.name"))).toBe("Dana Reyes");
    await page.reload();
    await page.locator(".app").waitFor();
    expect(await (await people()).inputValue()).toBe("Dana Reyes");
    await page.context().close();
  });
});

describe("the co-writer name", { timeout: 120_000 }, () => {
  it("notes, replies and the script's sign-off are by the co-writer name typed there, trimmed, at once and after a restart", async () => {
    const page = await openInStandInApp(site);
    const people = page.getByRole("dialog", { name: "People and devices" });
    await page.evaluate(() => (window as unknown as { __chooseMenu(id: string): void }).__chooseMenu("File/People and Devices…"));
    await people.getByLabel("Your name, shown beside your cursor").fill("  Dana Reyes  ");
    await page.keyboard.press("Escape");
    await people.waitFor({ state: "detached" });

    const beginNote = async () => {
      await page.locator('.pm-paper [data-type="action"]', { hasText: "A single bulb" }).click();
      await page.keyboard.press("End");
      for (let i = 0; i < "awake.".length; i++) await page.keyboard.press("Shift+ArrowLeft");
      await editorTookSelection(page);
      await page.keyboard.press("Control+Alt+m");
    };
    await beginNote();
    await page.getByPlaceholder("Note as Dana Reyes").fill("Brighter bulb?");
    await page.locator(".notes-panel").getByRole("button", { name: "Save" }).click();
    const card = page.locator(".notes-panel .note-card", { hasText: "Brighter bulb?" });
    await card.getByPlaceholder("Reply").fill("Or a lantern.");
    await card.getByRole("button", { name: "Save" }).click();
    await card.getByText("Or a lantern.").waitFor();
    expect(await card.locator(".note-meta strong").allTextContents()).toEqual(["Dana Reyes", "Dana Reyes"]);

    await openTopMenu(page, "Revisions");
    const signOff = page.getByRole("group", { name: "Script draft sign-off" }).getByRole("button", { name: "Sign off" });
    expect(await signOff.getAttribute("title")).toBe("Sign off on this script draft as Dana Reyes");
    await signOff.click();
    const approvals = () =>
      page.evaluate(() => (JSON.parse(localStorage.getItem("quillary.production") ?? "{}") as { approvals?: { by: string }[] }).approvals?.map((a) => a.by));
    // Written once the changes rest, within the writes' ceiling of 10 s at the latest.
    await expect.poll(approvals, { timeout: 20_000 }).toEqual(["Dana Reyes"]);

    await page.reload();
    await page.locator(".app").waitFor();
    await beginNote();
    await page.getByPlaceholder("Note as Dana Reyes").waitFor();
    await page.context().close();
  });
});
