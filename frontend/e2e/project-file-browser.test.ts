// The project file as the writer meets it: a large project opens again, a save the host refuses as too
// large says so, a first start without the keychain says how the work is kept, and a start from a
// stale browser copy is brought back from the file or, without one, keeps what the writer does.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { emptyBudget } from "../production/budget";
import { emptyProduction } from "../production/production";
import { notices } from "../app/useNotices";
import { saveNotices } from "../app/useProjectFile";
import { LanJoin, type JoinEnv } from "../collab/coWriterSession";
import { parsePairingCode } from "../sync/devices";
import { readProductionDoc, writeProductionDoc } from "../sync/productionDoc";
import { Replica } from "../sync/replica";
import { openApp, openInStandInApp, openTopMenu, startAppSite, storedOnHiding, type AppSite } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

type LanArgs = { port?: number; conn?: number; data?: string };
type Lan = { hub: Page | null; call(cmd: string, args: LanArgs): unknown };

/**
 * A producer's device on the window's LAN hub, its frames through a stand-in for the host's relay:
 * `join` pairs it with the code the window shows and answers its copy of the production once connected.
 */
function producerDevice() {
  const heard = new Map<string, Set<(payload: unknown) => void>>();
  const tell = (event: string, payload: unknown) => heard.get(event)?.forEach((handler) => handler(payload));
  let queued: Promise<unknown> = Promise.resolve();
  const lan: Lan = {
    hub: null,
    call(cmd, args) {
      if (cmd === "lan_start") return args.port;
      if (cmd === "lan_address") return "127.0.0.1";
      if (cmd === "lan_send") tell("join-frame", { conn: args.conn, data: args.data });
      if (cmd === "lan_close") tell("join-close", { conn: args.conn });
      return null;
    },
  };
  const toHub = (event: string, payload: unknown) => {
    queued = queued.then(() => lan.hub?.evaluate(([e, p]) => (window as unknown as { __emit(e: string, p: unknown): void }).__emit(e, p), [event, payload] as const)).catch(() => {});
    return queued.then(() => null);
  };
  const env: JoinEnv = {
    lanJoin: async () => (await toHub("lan-open", { conn: 1 }), 1),
    lanSend: (conn, data) => toHub("lan-frame", { conn, data }),
    lanClose: (conn) => toHub("lan-close", { conn }),
    listen: (event, handler) => {
      const set = heard.get(event) ?? new Set();
      set.add(handler);
      heard.set(event, set);
      return () => void set.delete(handler);
    },
  };
  let stop = () => {};
  return {
    lan,
    async join(text: string) {
      const code = parsePairingCode(text);
      const replica = new Replica({ deviceId: code.deviceId, projectId: code.projectId, role: code.role, docNames: ["production"] });
      const production = await replica.open("production");
      // Connected once the hub's first sealed frame arrives: the hub hears the device's changes from then.
      await new Promise<void>((connected) => (stop = LanJoin(code, replica, (status) => status === "connected" && connected(), env)));
      return production;
    },
    leave: () => stop(),
  };
}

/**
 * Opens the app with a host of the test's own that holds `projects` (name to text) and their earlier
 * versions (name to file to text); the saves it is asked for are kept in `__saves`.
 */
async function openWithProjects(
  stored: Record<string, string>,
  projects: Record<string, string>,
  versions: Record<string, Record<string, string>>,
  { lan }: { lan?: Lan } = {},
) {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  if (lan) {
    await page.exposeFunction("__lanCall", (cmd: string, args: LanArgs) => lan.call(cmd, args));
    lan.hub = page;
  }
  await page.addInitScript(
    ({ stored, projects, versions, plain }) => {
      for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
      const secrets = new Map<string, string>();
      const saves: string[] = [];
      const heard = new Map<string, Set<(payload: unknown) => void>>();
      const w = window as unknown as Record<string, unknown>;
      w.__saves = saves;
      w.__projects = projects;
      w.__emit = (event: string, payload: unknown) => heard.get(event)?.forEach((handler) => handler(payload));
      w.__framewickBridge = {
        invoke: async (cmd: string, args: Record<string, string> = {}) => {
          if (cmd.startsWith("lan_") && w.__lanCall) return (w.__lanCall as (cmd: string, args: unknown) => Promise<unknown>)(cmd, args);
          switch (cmd) {
            case "secret_get":
              // The browser's copies kept as text, to be read back as they are.
              if (plain && args.key === "quillary.files") throw "Keychain unavailable";
              return secrets.get(args.key) ?? null;
            case "secret_set":
              return (secrets.set(args.key, args.value), null);
            case "list_projects":
              return Object.keys(projects).sort();
            case "load_project":
              if (!(args.name in projects)) throw "Project not found";
              return projects[args.name];
            case "save_project":
              saves.push(args.name);
              projects[args.name] = args.contents;
              return null;
            case "list_backups":
              return Object.keys(versions[args.name] ?? {}).sort();
            case "load_backup": {
              const text = versions[args.name]?.[args.file];
              if (text === undefined) throw "That earlier version no longer exists";
              return text;
            }
            case "plugin:app|version":
              return "0.2.1";
            default:
              return null;
          }
        },
        listen: (event: string, handler: (payload: unknown) => void) => {
          const set = heard.get(event) ?? new Set();
          set.add(handler);
          heard.set(event, set);
          return () => void set.delete(handler);
        },
        ready: () => {},
      };
    },
    { stored, projects, versions, plain: lan !== undefined },
  );
  await page.goto(site.url);
  await page.locator(".app").waitFor();
  return page;
}

const projectText = (id: string, title: string, line: string) =>
  JSON.stringify({
    app: "quillary",
    version: 1,
    document: { id, format: "feature", titlePage: { title }, blocks: [{ id: "b1", type: "action", text: line }] },
    previs: { media: [], frames: [] },
    production: emptyProduction(),
    budget: emptyBudget(),
    later: [],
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
    const page = await openInStandInApp(site, {
      answers: { secret_get: { rejectWith: "Keychain unavailable" }, save_project: { rejectWith: "Could not reach the Keychain" } },
    });
    await page.getByRole("alert").getByText(notices.keychainPlain, { exact: true }).waitFor();
    // The start's autosave to the project file fails as the keychain does; the notice still says why.
    await page.locator('.save-status[data-state="error"]').waitFor();
    expect(await page.getByRole("alert").getByText(notices.keychainPlain, { exact: true }).count()).toBe(1);
    expect(await page.getByText(saveNotices.autosaveFailed).count()).toBe(0);
    await expect.poll(async () => Object.keys(await storedOnHiding(page)).filter((k) => secureKeys.includes(k)).sort()).toEqual([...secureKeys].sort());
    const stored = await storedOnHiding(page);
    for (const key of secureKeys) expect(() => JSON.parse(stored[key]), key).not.toThrow();
    expect(JSON.parse(stored["quillary.draft"]).titlePage.title).toBe("The Long Night");
    await page.context().close();
  });

  it("a title in letters outside ASCII saves under them, and the versions kept under its ASCII name stay in Earlier versions", async () => {
    const tokyo = "\u6771\u4eac\u306e\u671d";
    const kept = `Untitled 2.${String(Date.UTC(2026, 2, 1, 9, 0)).padStart(15, "0")}.quillary`;
    const page = await openWithProjects(
      Object.fromEntries(
        Object.entries(JSON.parse(projectText("doc_tokyo", tokyo, "Morning."))).flatMap(([key, value]) =>
          key === "app" || key === "version" ? [] : [[key === "document" ? "quillary.draft" : `quillary.${key}`, JSON.stringify(value)]],
        ),
      ),
      // Saved while names kept ASCII letters only: another untitled project took "Untitled".
      { Untitled: projectText("doc_other", "", "Someone else."), "Untitled 2": projectText("doc_tokyo", tokyo, "Morning.") },
      { Untitled: { [`Untitled.${String(Date.UTC(2026, 2, 1, 8, 0)).padStart(15, "0")}.quillary`]: projectText("doc_other", "", "Not mine.") }, "Untitled 2": { [kept]: projectText("doc_tokyo", tokyo, "Earlier morning.") } },
    );
    await expect.poll(() => page.evaluate(() => (window as unknown as { __saves: string[] }).__saves)).toContain(tokyo);
    const file = await openTopMenu(page, "File");
    const listed = file.getByRole("group", { name: "Earlier versions" }).getByRole("menuitem");
    await expect.poll(() => listed.count()).toBe(1);
    await listed.first().click();
    await page.getByText(/^Restored the version from /).waitFor();
    await page.locator(".pm-paper", { hasText: "Earlier morning." }).waitFor();
    expect(await page.locator(".pm-paper").textContent()).not.toContain("Not mine.");
    await page.context().close();
  });
  it("inside the app, Earlier versions lists the newest first, one whose name holds no time by its name; restoring one brings back only the script", async () => {
    const at = (h: number) => Date.UTC(2026, 2, 1, h, 0);
    const kept = (h: number) => `Held.${String(at(h)).padStart(15, "0")}.quillary`;
    const withGear = (text: string, gear: string) => {
      const file = JSON.parse(text) as { production: Record<string, unknown> };
      file.production.gear = [{ id: "gr_1", department: "camera", name: gear, qty: 1, status: "needed" }];
      return JSON.stringify(file);
    };
    const now = withGear(projectText("doc_held", "Held", "Now."), "Dolly");
    const parts = JSON.parse(now) as Record<string, unknown>;
    const page = await openWithProjects(
      Object.fromEntries(["document", "previs", "production", "budget", "later"].map((k) => [k === "document" ? "quillary.draft" : `quillary.${k}`, JSON.stringify(parts[k])])),
      { Held: now },
      {
        Held: {
          [kept(8)]: withGear(projectText("doc_held", "Held", "At eight."), "Crane"),
          [kept(9)]: withGear(projectText("doc_held", "Held", "At nine."), "Crane"),
          "Held.draft.quillary": withGear(projectText("doc_held", "Held", "Without a time."), "Crane"),
        },
      },
    );
    const local = (ms: number) => page.evaluate((t) => new Date(t).toLocaleString(), ms);
    const file = await openTopMenu(page, "File");
    const listed = file.getByRole("group", { name: "Earlier versions" }).getByRole("menuitem");
    await expect.poll(() => listed.allTextContents()).toEqual(["Held.draft.quillary", await local(at(9)), await local(at(8))]);
    await listed.first().click();
    await page.getByRole("status").getByText("Restored the version from earlier.", { exact: true }).waitFor();
    await page.locator(".pm-paper", { hasText: "Without a time." }).waitFor();
    await (await openTopMenu(page, "File")).getByRole("group", { name: "Earlier versions" }).getByRole("menuitem", { name: await local(at(9)), exact: true }).click();
    await page.getByText(`Restored the version from ${await local(at(9))}.`, { exact: true }).waitFor();
    await page.locator(".pm-paper", { hasText: "At nine." }).waitFor();
    // The production stays as it was: only the script comes back.
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Gear" }).click();
    await expect.poll(() => page.getByLabel("Item", { exact: true }).first().inputValue()).toBe("Dolly");
    // Compared from the menu bar, a version is named by its time, or "earlier" without one.
    for (const [label, name] of [[await local(at(8)), `the version from ${await local(at(8))}`], ["Held.draft.quillary", "the version from earlier"]]) {
      await page.evaluate((id) => (window as unknown as { __emit(e: string, p: unknown): void }).__emit("menu", { id }), `File/Compare Drafts/With ${label}`);
      await expect.poll(() => page.locator(".compare-head p").textContent()).toBe(`From ${name} to this draft`);
      await page.locator('.compare-sheet button[aria-label="Close"]').click();
    }
    await page.context().close();
  });

  // A browser copy of the production whose last write failed: the project file it saved to last has
  // the newer one; without that file, the writer's edits on any screen are kept from the first.
  const gearOf = (text: string) => (JSON.parse(text) as { production: { gear?: { name: string }[] } }).production.gear?.map((g) => g.name) ?? [];
  const heldStart = () => {
    const parts = JSON.parse(projectText("doc_held", "Held", "A line.")) as Record<string, unknown>;
    return {
      "quillary.draft": JSON.stringify(parts.document),
      "quillary.production": JSON.stringify(parts.production),
      "quillary.previs": JSON.stringify(parts.previs),
      "quillary.budget": JSON.stringify(parts.budget),
      "quillary.later": "[]",
      "quillary.stale": JSON.stringify(["quillary.production"]),
    };
  };
  const savedGear = (page: Awaited<ReturnType<typeof openWithProjects>>) =>
    page.evaluate(() => (window as unknown as { __projects: Record<string, string> }).__projects.Held ?? null).then((t) => (t === null ? null : gearOf(t)));

  it("a stale browser copy of the production is brought back from its project file", async () => {
    const file = JSON.parse(projectText("doc_held", "Held", "A line.")) as { production: Record<string, unknown> };
    file.production.gear = [{ id: "gr_1", department: "camera", name: "Dolly", qty: 1, status: "needed" }];
    const page = await openWithProjects({ ...heldStart(), "quillary.project": JSON.stringify({ id: "doc_held", name: "Held" }) }, { Held: JSON.stringify(file) }, {});
    await page.getByRole("alert").getByText(notices.recovered, { exact: true }).waitFor();
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Gear" }).click();
    await expect.poll(() => page.getByLabel("Item", { exact: true }).first().inputValue()).toBe("Dolly");
    await page.context().close();
  });

  it("inside the app, Save says Saved. once the project file is written, and a save or an earlier version the host refuses says so", async () => {
    const calls = (page: Page) => page.evaluate(() => (window as unknown as { __calls: string[] }).__calls);
    const status = (page: Page) => page.locator(".save-status");
    const saved = await openInStandInApp(site);
    await saved.keyboard.press("Control+s");
    await saved.getByRole("status").locator(".toast-message").getByText("Saved.", { exact: true }).waitFor();
    expect(await calls(saved)).toContain("save_project");
    expect(await status(saved).textContent()).toBe("Saved just now");
    expect(await status(saved).getAttribute("title")).toBe("Saved to your computer, with earlier versions kept");
    await saved.context().close();

    const refused = await openInStandInApp(site, {
      secrets: {},
      answers: {
        save_project: { rejectWith: "Could not write the project" },
        list_backups: [`Held.${String(Date.UTC(2026, 2, 1, 8, 0)).padStart(15, "0")}.quillary`],
        load_backup: { rejectWith: "That earlier version no longer exists" },
      },
    });
    const notice = refused.getByRole("alert");
    // The autosave two seconds after start, then Save.
    await notice.getByText(saveNotices.autosaveFailed, { exact: true }).waitFor();
    expect(await status(refused).textContent()).toBe("Not saved yet. Your work is still here.");
    await refused.keyboard.press("Control+s");
    await notice.getByText(saveNotices.saveFailed, { exact: true }).waitFor();
    expect(await status(refused).textContent()).toBe("Not saved yet. Your work is still here.");
    expect(await refused.locator(".toast-message").allTextContents()).not.toContain("Saved.");
    const file = await openTopMenu(refused, "File");
    await file.getByRole("group", { name: "Earlier versions" }).getByRole("menuitem").first().click();
    await notice.getByText("That earlier version couldn't be opened.", { exact: true }).waitFor();
    await refused.context().close();
  });

  it("inside the app, a save asked for while the project file is being written waits for it, so the newer project is written last", async () => {
    const page = await openInStandInApp(site);
    const status = page.locator(".save-status");
    await page.waitForFunction(() => (window as unknown as { __calls: string[] }).__calls.includes("save_project"));
    await expect.poll(() => status.textContent()).toBe("Saved just now");
    type Held = { __framewickBridge: { invoke(cmd: string, args?: unknown): Promise<unknown> }; __held: (() => void)[]; __autosave?: () => void; __saved?: string };
    // From here every save waits in the host until the test lets it end.
    await page.evaluate(() => {
      const w = window as unknown as Held;
      const invoke = w.__framewickBridge.invoke;
      w.__held = [];
      w.__framewickBridge.invoke = async (cmd, args) => {
        if (cmd === "save_project") await new Promise<void>((done) => w.__held.push(done));
        return invoke(cmd, args);
      };
    });
    const field = page.getByLabel("Title");
    await field.fill("Slow Night");
    await page.waitForFunction(() => (window as unknown as Held).__held.length === 1);
    // The next autosave's timer is the test's to run.
    await page.evaluate(() => {
      const w = window as unknown as Held;
      const later = window.setTimeout;
      window.setTimeout = ((fn: () => void, ms?: number, ...rest: unknown[]) =>
        ms === 2_000 ? ((w.__autosave = fn), 0) : later(fn, ms, ...rest)) as typeof window.setTimeout;
    });
    await field.fill("Slow Night Two");
    await page.waitForFunction(() => typeof (window as unknown as Held).__autosave === "function");
    // The autosave comes due while the first save is still being written; a round of tasks on, the
    // saves waiting in the host end newest first.
    await page.evaluate(async () => {
      (window as unknown as Held).__autosave!();
      for (let i = 0; i < 3; i++) await new Promise((r) => setTimeout(r, 0));
    });
    await expect
      .poll(() => page.evaluate(() => {
        const w = window as unknown as Held;
        w.__held.pop()?.();
        return w.__held.length === 0 && (w.__saved ?? "").includes("Slow Night Two") && document.querySelector(".save-status")?.textContent;
      }))
      .toBe("Saved just now");
    expect(JSON.parse(await page.evaluate(() => localStorage.getItem("quillary.project") ?? "{}")).name).toBe("Slow Night Two");
    await page.context().close();
  });

  it("inside the app, a change made while the project file is being written leaves the status at Saving… until it is saved too", async () => {
    const page = await openInStandInApp(site);
    const status = page.locator(".save-status");
    await page.waitForFunction(() => (window as unknown as { __calls: string[] }).__calls.includes("save_project"));
    await expect.poll(() => status.textContent()).toBe("Saved just now");
    // The host takes its time with the next save, until the test lets it end.
    await page.evaluate(() => {
      const w = window as unknown as { __framewickBridge: { invoke(cmd: string, args?: unknown): Promise<unknown> }; __letSave?: () => void; __held?: boolean };
      const invoke = w.__framewickBridge.invoke;
      w.__framewickBridge.invoke = async (cmd, args) => {
        if (cmd === "save_project" && !w.__held) {
          w.__held = true;
          await new Promise<void>((done) => (w.__letSave = done));
        }
        return invoke(cmd, args);
      };
    });
    const field = page.getByLabel("Title");
    await field.fill("Slow Night");
    await page.waitForFunction(() => typeof (window as unknown as { __letSave?: () => void }).__letSave === "function");
    await field.fill("Slow Night Two");
    // The save ends once the page notes which file it went to; two frames on, the status is drawn.
    await page.evaluate(() => {
      localStorage.removeItem("quillary.project");
      (window as unknown as { __letSave: () => void }).__letSave();
    });
    await page.waitForFunction(() => localStorage.getItem("quillary.project") !== null);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await status.textContent()).toBe("Saving…");
    await page.waitForFunction(() => (window as unknown as { __saved?: string }).__saved?.includes("Slow Night Two"));
    await expect.poll(() => status.textContent()).toBe("Saved just now");
    await page.context().close();
  });

  // A stale browser copy of the script whose project file cannot be read at this start: leaving
  // without an edit writes nothing, so the next start still knows the copy for stale.
  it.each<[string, (page: Page) => Promise<unknown>, string]>([
    ["the window is closed", (page) => page.evaluate(() => (window as unknown as { __emit(event: string): void }).__emit("close-requested")), "plugin:menu|close_ready"],
    [
      "the app restarts for an update",
      async (page) => {
        await page.evaluate(() => (window as unknown as { __chooseMenu(id: string): void }).__chooseMenu("Help/Check for Updates…"));
        await page.locator(".toast").getByRole("button", { name: "Restart now" }).click();
      },
      "plugin:process|restart",
    ],
  ])("a stale browser copy of the script is left stale and the project file untouched when %s before any edit", async (_what, leave, last) => {
    const stored = { ...heldStart(), "quillary.stale": JSON.stringify(["quillary.draft"]), "quillary.project": JSON.stringify({ id: "doc_held", name: "Held" }), "quillary.whatsnew.seen": "0.2.1" };
    const page = await openInStandInApp(site, {
      stored,
      answers: { load_project: { rejectWith: "The keychain is locked." }, "plugin:updater|check": { version: "0.2.2", notes: "Fixes." } },
    });
    await page.waitForFunction(() => (window as unknown as { __calls: string[] }).__calls.includes("load_project"));
    await leave(page);
    await page.waitForFunction((last) => (window as unknown as { __calls: string[] }).__calls.includes(last), last);
    expect(await page.evaluate(() => (window as unknown as { __calls: string[] }).__calls.filter((c) => c === "save_project"))).toEqual([]);
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem("quillary.stale"))) ?? "[]")).toContain("quillary.draft");
    await page.context().close();
  });

  it("a co-writer's production change that arrives while a stale start is held is kept, in browser storage and the file, once the writer's first edit lets it go", async () => {
    const device = producerDevice();
    const page = await openWithProjects(heldStart(), {}, {}, { lan: device.lan });
    try {
      await page.evaluate(() => (window as unknown as { __emit(event: string, payload: unknown): void }).__emit("menu", { id: "File/People and Devices…" }));
      const panel = page.getByRole("dialog", { name: "People and devices" });
      await panel.getByRole("checkbox", { name: "On-set sync" }).click();
      await panel.getByText("is the hub at 127.0.0.1:", { exact: false }).waitFor();
      await panel.getByLabel("Role").selectOption("producer");
      await panel.getByRole("button", { name: "Show pairing code" }).click();
      const production = await device.join(await panel.getByRole("textbox", { name: "Pairing code" }).inputValue());
      await page.keyboard.press("Escape");
      writeProductionDoc(production, { ...readProductionDoc(production), contacts: [{ id: "person_rae", name: "Rae", role: "Gaffer" }] }, "producer");
      await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Cast and crew" }).click();
      await expect.poll(() => page.locator("tbody tr").first().getByLabel("Name").inputValue()).toBe("Rae");
      // Held: a hidden page writes nothing of it, and no project file is saved.
      const contactsIn = (production: unknown) => (production as { contacts: { name: string }[] }).contacts.map((c) => c.name);
      const stored = async () => contactsIn(JSON.parse((await storedOnHiding(page))["quillary.production"]));
      const inFile = () =>
        page.evaluate(() => (window as unknown as { __projects: Record<string, string> }).__projects.Held ?? null).then((t) => t && contactsIn(JSON.parse(t).production));
      expect(await stored()).toEqual([]);
      expect(JSON.parse((await page.evaluate(() => localStorage.getItem("quillary.stale"))) ?? "[]")).toContain("quillary.production");
      expect(await inFile()).toBeNull();
      // The writer's first edit, in the script.
      await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Script", exact: true }).click();
      await page.locator(".pm-paper").click();
      await page.keyboard.type(" More.");
      await expect.poll(() => page.evaluate(() => localStorage.getItem("quillary.draft"))).toContain("More.");
      await expect.poll(stored).toEqual(["Rae"]);
      await expect.poll(inFile).toEqual(["Rae"]);
    } finally {
      device.leave();
      await page.context().close();
    }
  });

  it("a stale browser copy without its project file keeps the writer's first edit of the production, in the file and in browser storage", async () => {
    const page = await openWithProjects(heldStart(), {}, {});
    // Nothing is written back while the stale copy is all there is.
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Gear" }).click();
    expect(await savedGear(page)).toBeNull();
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.getByLabel("Item", { exact: true }).first().fill("Slider");
    await expect.poll(() => savedGear(page)).toEqual(["Slider"]);
    // The browser's copy was written too: it is no longer marked stale.
    await expect.poll(() => page.evaluate(() => localStorage.getItem("quillary.stale"))).toBeNull();
    await page.context().close();
  });
});
