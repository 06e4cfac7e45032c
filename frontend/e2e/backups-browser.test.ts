// The Backups panel in the page, inside the app (a bridge of the test's own) and in a plain browser.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openApp, startAppSite, type AppSite, openTopMenu } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

/**
 * Opens the app with a bridge that keeps one backup folder and records what is written; `chooseFails`
 * and `clearFails` are the host's sentences when choosing or forgetting the folder fails, `projects`
 * the project files it holds (name to text).
 */
async function openInApp(
  folder: string | null,
  failWith?: string,
  { chooseFails, clearFails, projects = {} }: { chooseFails?: string; clearFails?: string; projects?: Record<string, string> } = {},
) {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.clock.install({ time: new Date("2026-03-05T10:00:00") });
  await page.addInitScript(
    ({ folder, failWith, chooseFails, clearFails, projects }) => {
      const w = window as unknown as Record<string, unknown>;
      const written: { name: string; size: number }[][] = [];
      let current = folder;
      w.__written = written;
      w.__framewickBridge = {
        invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
          if (cmd === "backup_folder") return current;
          if (cmd === "choose_backup_folder") {
            if (chooseFails) throw chooseFails;
            return (current = "/home/writer/Dropbox/Scripts");
          }
          if (cmd === "clear_backup_folder") {
            if (clearFails) throw clearFails;
            return (current = null);
          }
          if (cmd === "list_projects") return Object.keys(projects);
          if (cmd === "load_project") {
            const text = projects[String(args.name)];
            if (text === undefined) throw "Project not found";
            return text;
          }
          if (cmd === "write_backup") {
            if (failWith) {
              current = null;
              throw failWith;
            }
            const files = args.files as { name: string; data: string }[];
            written.push(files.map((f) => ({ name: f.name, size: atob(f.data).length })));
            return files.length;
          }
          if (cmd === "list_projects" || cmd === "list_backups") return [];
          if (cmd === "plugin:app|version") return "0.2.1";
          return null;
        },
        listen: () => () => {},
        ready: () => {},
      };
    },
    { folder, failWith, chooseFails, clearFails, projects },
  );
  await page.goto(site.url);
  await page.locator(".app").waitFor();
  return page;
}

const written = (page: Page) => page.evaluate(() => (window as unknown as { __written: { name: string; size: number }[][] }).__written);

async function openBackups(page: Page) {
  await (await openTopMenu(page, "File")).getByRole("menuitem", { name: "Backups…" }).click();
  return page.getByRole("dialog", { name: "Backups" });
}

describe("the Backups panel", { timeout: 180_000 }, () => {
  it("choosing a folder backs up at once: the PDF, then the project, named with the date", async () => {
    const page = await openInApp(null);
    const dialog = await openBackups(page);
    await dialog.getByRole("button", { name: "Choose a folder…" }).click();
    await expect.poll(() => written(page)).toHaveLength(1);
    const [files] = await written(page);
    expect(files.map((f) => f.name)).toEqual(["The Long Night 2026-03-05.pdf", "The Long Night 2026-03-05.quillary"]);
    expect(files[0].size).toBeGreaterThan(1000);
    await expect.poll(() => dialog.getByRole("status").textContent()).toMatch(/^Last backup /);
    expect(await dialog.locator(".backup-path").textContent()).toBe("~/Dropbox/Scripts");
    expect(await dialog.locator(".backup-path").getAttribute("title")).toBe("/home/writer/Dropbox/Scripts");
    // Ticking Fountain appends it; the choice is kept.
    await dialog.getByLabel("Fountain").check();
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("quillary.backups") ?? "{}"));
    expect(stored.formats).toEqual(["pdf", "quillary", "fountain"]);
    await dialog.getByRole("button", { name: "Back up now" }).click();
    await expect.poll(() => written(page)).toHaveLength(2);
    expect((await written(page))[1].map((f) => f.name.split(".").at(-1))).toEqual(["pdf", "quillary", "fountain"]);
    await page.screenshot({ path: "/tmp/framewick-backups-dialog.png" });
    await page.keyboard.press("Escape");
    expect(await page.getByRole("dialog").count()).toBe(0);
    await page.context().close();
  });

  it("a failure shows the host's sentence and the folder reads as none", async () => {
    const page = await openInApp("/home/writer/Backups", "The backup folder isn't there any more.");
    const dialog = await openBackups(page);
    await expect.poll(() => dialog.getByRole("status").textContent()).toBe("The backup folder isn't there any more.");
    await expect.poll(() => dialog.getByRole("button", { name: "Choose a folder…" }).count()).toBe(1);
    expect(await dialog.getByRole("button", { name: "Back up now" }).isDisabled()).toBe(true);
    await page.context().close();
  });

  it.each([
    ["Stop using it", { clearFails: "Could not save the setting" }],
    ["Change…", { chooseFails: "That folder can't be used" }],
  ] as const)("when %s fails, the host's sentence shows and the folder stays", async (button, fails) => {
    const page = await openInApp("/home/writer/Backups", undefined, fails);
    const dialog = await openBackups(page);
    await expect.poll(() => dialog.getByRole("status").textContent()).toMatch(/^Last backup /);
    await dialog.getByRole("button", { name: button }).click();
    await expect.poll(() => dialog.getByRole("status").textContent()).toBe(Object.values(fails)[0]);
    expect(await dialog.locator(".backup-path").textContent()).toBe("~/Backups");
    expect(await dialog.getByRole("button", { name: "Back up now" }).isDisabled()).toBe(false);
    await page.context().close();
  });

  it("copies are named after the project's own file, in the letters of its title", async () => {
    // The host already holds a project of that title, another document's.
    const page = await openInApp(null, undefined, {
      projects: { "\u6771\u4eac\u306e\u671d": JSON.stringify({ app: "quillary", version: 1, document: { id: "doc_someone_else" } }) },
    });
    const title = page.getByLabel("Title");
    await title.fill("\u6771\u4eac\u306e\u671d");
    const dialog = await openBackups(page);
    await dialog.getByRole("button", { name: "Choose a folder…" }).click();
    await expect.poll(() => written(page)).toHaveLength(1);
    expect((await written(page))[0].map((f) => f.name)).toEqual([
      "\u6771\u4eac\u306e\u671d 2 2026-03-05.pdf",
      "\u6771\u4eac\u306e\u671d 2 2026-03-05.quillary",
    ]);
    await page.context().close();
  });

  // The host holds an untitled project and a "Night Ferry" of another document's.
  it.each([
    ["", "Untitled 2"],
    ["\u6771\u4eac\u306e\u671d", "\u6771\u4eac\u306e\u671d"],
    ["\u0417\u0438\u043c\u043d\u0438\u0439 \u0434\u0435\u043d\u044c", "\u0417\u0438\u043c\u043d\u0438\u0439 \u0434\u0435\u043d\u044c"],
    ["\u05e9\u05dc\u05d5\u05dd", "\u05e9\u05dc\u05d5\u05dd"],
    ["Night: Ferry", "Night Ferry 2"],
    ["Night Ferry", "Night Ferry 2"],
  ])("the title %j backs up as %j, beside the other project's copies", async (title, name) => {
    const other = JSON.stringify({ app: "quillary", version: 1, document: { id: "doc_someone_else" } });
    const page = await openInApp(null, undefined, { projects: { Untitled: other, "Night Ferry": other } });
    await page.getByLabel("Title").fill(title);
    const dialog = await openBackups(page);
    await dialog.getByRole("button", { name: "Choose a folder…" }).click();
    await expect.poll(() => written(page)).toHaveLength(1);
    expect((await written(page))[0].map((f) => f.name)).toEqual([`${name} 2026-03-05.pdf`, `${name} 2026-03-05.quillary`]);
    await page.context().close();
  });

  it("in a plain browser it points to Save a copy", async () => {
    const app = await openApp(site);
    const dialog = await openBackups(app.page);
    expect(await dialog.textContent()).toContain("Backups to a folder work in the desktop app. Here, use File > Save a copy of the project.");
    await app.context.close();
  });
});
