// The shipped cloud client in Chromium: the app's account form against the stand-in's wire face on
// loopback, admitted by a test build's connection rule.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { accountApi } from "../collab/cloudFunctions";
import { makeBlock, makeDocument } from "../model/document";
import { openApp, openInStandInApp, startAppSite, type AppSite, openTopMenu } from "./appPage";
import { CloudStandIn } from "./cloudStandIn";
import { serveStandInWire, type StandInWire } from "./cloudWire";

let site: AppSite;
let wire: StandInWire;
const model = new CloudStandIn();
const shots = process.env.FRAMEWICK_SHOTS;

beforeAll(async () => {
  wire = await serveStandInWire(model);
  const before = process.env.FRAMEWICK_TEST_CONNECT;
  // Its calls and its live socket.
  process.env.FRAMEWICK_TEST_CONNECT = `${wire.origin},${wire.origin.replace(/^http/, "ws")}`;
  try {
    site = await startAppSite();
  } finally {
    if (before === undefined) delete process.env.FRAMEWICK_TEST_CONNECT;
    else process.env.FRAMEWICK_TEST_CONNECT = before;
  }
}, 180_000);
afterAll(async () => {
  await site?.close();
  await wire?.close();
});

describe("the cloud client in a browser", { timeout: 120_000 }, () => {
  it("creates an account through the real client, signs out and signs in again", async () => {
    const { page } = await openApp(site, { "quillary.cloud": JSON.stringify({ convexUrl: wire.origin, readerUrl: "https://read.example.com" }) });
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await (await openTopMenu(page, "File")).getByRole("menuitem", { name: "People and devices…" }).click();
    const panel = page.getByRole("dialog", { name: "People and devices" });
    await panel.getByRole("button", { name: "Create an account" }).click();
    await panel.getByLabel("Email").fill("Dana@Example.com");
    await panel.getByLabel("Password (at least 10 characters)").fill("long enough pass");
    await panel.getByRole("button", { name: "Create account" }).click();
    await panel.getByText("Signed in as", { exact: false }).waitFor();
    expect([...model.accounts.keys()]).toEqual(["dana@example.com"]);
    // The password itself never reaches the cloud: only the derived account key.
    expect(JSON.stringify(wire.received)).not.toContain("long enough pass");
    if (shots) await page.screenshot({ path: `${shots}/people-signed-in.png` });
    await panel.getByRole("button", { name: "Sign out" }).click();
    await panel.getByRole("button", { name: "Sign in" }).waitFor();
    await panel.getByLabel("Email").fill("dana@example.com");
    await panel.getByLabel("Password").fill("long enough pass");
    await panel.getByRole("button", { name: "Sign in" }).click();
    await panel.getByText("Signed in as", { exact: false }).waitFor();
    const calls = model.log.map((c) => c.name);
    expect(calls).toEqual(expect.arrayContaining(["accounts:signUp", "accounts:signOut", "accounts:signIn"]));
    expect(wire.received.every((m) => m.kind === "http")).toBe(true);
    expect(errors).toEqual([]);
  });

  /** The desktop app signed in to the stand-in, holding a document whose cloud registration is damaged. */
  async function withDamagedRegistration(id: string, stored: Record<string, string> = {}) {
    const email = `${id}@example.com`;
    const session = await accountApi.signUp(model.client(), email, "Rae", "long enough pass");
    const doc = { ...makeDocument("feature", [makeBlock("action", "Fog on the water.")]), id };
    return openInStandInApp(site, {
      stored: { "quillary.draft": JSON.stringify(doc), "quillary.cloud": JSON.stringify({ convexUrl: wire.origin, readerUrl: "https://read.example.com" }), ...stored },
      secrets: { [`account:${wire.origin}`]: JSON.stringify({ ...session, email, name: "Rae" }), [`cloud-device:${id}`]: "{" },
    });
  }
  const storedDevice = async (page: Page, id: string) =>
    JSON.parse((await page.evaluate((name) => (window as unknown as { __secrets: Map<string, string> }).__secrets.get(name), `cloud-device:${id}`)) ?? "null") as {
      convexUrl: string;
      projectId: string;
    } | null;

  it("starts the cloud side at start only while both the project's switch and the cloud's addresses are there", async () => {
    const open = async (id: string, { settings, on }: { settings: boolean; on: boolean }) => {
      const email = `${id}@example.com`;
      const session = await accountApi.signUp(model.client(), email, "Rae", "long enough pass");
      const doc = { ...makeDocument("feature", [makeBlock("action", "Fog on the water.")]), id };
      return openInStandInApp(site, {
        stored: {
          "quillary.draft": JSON.stringify(doc),
          ...(settings ? { "quillary.cloud": JSON.stringify({ convexUrl: wire.origin, readerUrl: "https://read.example.com" }) } : {}),
          ...(on ? { [`quillary.cloudSync.${id}`]: "on" } : {}),
        },
        secrets: { [`account:${wire.origin}`]: JSON.stringify({ ...session, email, name: "Rae" }) },
      });
    };
    const line = (page: Page) => page.locator(".statusbar .onset-status");
    const devices = async (page: Page) => {
      await (await openTopMenu(page, "File")).getByRole("menuitem", { name: "People and devices…" }).click();
      return page.getByRole("dialog", { name: "People and devices" });
    };
    // Both: the start runs with the page.
    const both = await open("doc_start_both", { settings: true, on: true });
    await expect.poll(() => line(both).textContent()).toMatch(/cloud/i);
    await both.context().close();
    // The switch without addresses, and addresses without the switch: no start, however long the panel is open.
    for (const [id, settings, on] of [["doc_start_switch", false, true], ["doc_start_addresses", true, false]] as const) {
      const page = await open(id, { settings, on });
      const panel = await devices(page);
      await panel.getByRole("region", { name: "Live through the cloud" }).waitFor();
      expect(await line(page).count(), id).toBe(0);
      expect(await page.evaluate((name) => (window as unknown as { __secrets: Map<string, string> }).__secrets.has(name), `cloud-device:${id}`), id).toBe(false);
      if (settings) {
        // Turned on here, it starts.
        await panel.getByRole("checkbox", { name: "Live through the cloud" }).check();
        await expect.poll(() => line(page).textContent()).toMatch(/cloud/i);
      }
      await page.context().close();
    }
  });

  it("says when this project's cloud registration can't be read, and registers it again from the share dialog", async () => {
    const page = await withDamagedRegistration("doc_share1");
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    const projects = model.projects.size;
    await (await openTopMenu(page, "Export")).getByRole("menuitem", { name: "Share a read-only link…" }).click();
    const panel = page.getByRole("dialog", { name: "Share a read-only link" });
    await panel.getByRole("button", { name: "Make link" }).click();
    await panel.getByText("This project's cloud registration on this computer can't be read.").waitFor();
    expect(await panel.getByText("Check your connection", { exact: false }).count()).toBe(0);
    if (shots) await page.screenshot({ path: `${shots}/share-unreadable-registration.png` });
    await panel.getByRole("button", { name: "Register again" }).click();
    await expect.poll(() => model.projects.size).toBe(projects + 1);
    await panel.getByRole("button", { name: "Register again" }).waitFor({ state: "detached" });
    await panel.getByRole("button", { name: "Make link" }).click();
    await panel.locator(".made-links code").waitFor();
    const device = (await storedDevice(page, "doc_share1"))!;
    expect(device.convexUrl).toBe(wire.origin);
    expect([...model.shares.values()].map((s) => s.projectId)).toEqual([device.projectId]);
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it("says so under the cloud switch when the start found the registration unreadable, and goes live once registered again", async () => {
    const page = await withDamagedRegistration("doc_cloud1", { "quillary.cloudSync.doc_cloud1": "on" });
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await (await openTopMenu(page, "File")).getByRole("menuitem", { name: "People and devices…" }).click();
    const panel = page.getByRole("dialog", { name: "People and devices" });
    await panel.getByText("This project's cloud registration on this computer can't be read.").waitFor();
    expect(await panel.getByText("Couldn't reach the cloud.", { exact: false }).count()).toBe(0);
    await panel.getByRole("button", { name: "Register again" }).click();
    await panel.getByText("On. Changes and cursors reach your co-writers anywhere within a moment", { exact: false }).waitFor();
    const device = (await storedDevice(page, "doc_cloud1"))!;
    expect(model.projects.has(device.projectId)).toBe(true);
    expect(errors).toEqual([]);
    await page.context().close();
  });
});
