// The shipped cloud client in Chromium: the app's account form against the stand-in's wire face on
// loopback, admitted by a test build's connection rule.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openApp, startAppSite, type AppSite, openTopMenu } from "./appPage";
import { CloudStandIn } from "./cloudStandIn";
import { serveStandInWire, type StandInWire } from "./cloudWire";

let site: AppSite;
let wire: StandInWire;
const model = new CloudStandIn();
const shots = process.env.FRAMEWICK_SHOTS;

beforeAll(async () => {
  wire = await serveStandInWire(model);
  const before = process.env.FRAMEWICK_TEST_CONNECT;
  process.env.FRAMEWICK_TEST_CONNECT = wire.origin;
  try {
    site = await startAppSite();
  } finally {
    if (before === undefined) delete process.env.FRAMEWICK_TEST_CONNECT;
    else process.env.FRAMEWICK_TEST_CONNECT = before;
  }
}, 60_000);
afterAll(async () => {
  await site?.close();
  await wire?.close();
});

describe("the cloud client in a browser", { timeout: 30_000 }, () => {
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
});
