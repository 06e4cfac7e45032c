// Storyboards and the media library in Chromium with its real indexed database: files kept across a
// reload, refused by size or header with their name, dropped on the board or on one panel.
import { execFileSync } from "node:child_process";
import { statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import type { MediaAsset, PrevisData } from "../production/previs";
import { openApp, type AppPage, openPlace } from "./appPage";
import { appSiteForFile, scratchFolderForFile } from "./siteFixture";
import { hugePng, solidPng } from "./pngFixtures";

const site = appSiteForFile(120_000);
const dir = scratchFolderForFile("framewick-previs-");

const doc = parseFountain("Title: Boards\n\nINT. HALL - DAY\n\nMara waits.\n\nEXT. ROAD - NIGHT\n\nA car.\n", "feature");
const seeded = { "quillary.draft": JSON.stringify(doc) };
const stored = async (app: AppPage) => JSON.parse((await app.storage())["quillary.previs"]) as PrevisData;
const go = (page: Page, name: string) => openPlace(page, name, false);
const alerts = (page: Page) => page.getByRole("alert");

interface DroppedFile {
  name: string;
  type: string;
  bytes: Buffer;
}
/** Drops files on an element as the desktop does: one drop event carrying them. */
async function dropFiles(page: Page, target: Locator, files: DroppedFile[]) {
  const data = await page.evaluateHandle((list) => {
    const transfer = new DataTransfer();
    for (const f of list) transfer.items.add(new File([Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0))], f.name, { type: f.type }));
    return transfer;
  }, files.map((f) => ({ name: f.name, type: f.type, data: f.bytes.toString("base64") })));
  await target.dispatchEvent("drop", { dataTransfer: data });
}
/** A blank one-page PDF. */
function onePagePdf(): Buffer {
  const objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"];
  let out = "%PDF-1.4\n";
  const offsets = objects.map((o, i) => {
    const at = out.length;
    out += `${i + 1} 0 obj\n${o}\nendobj\n`;
    return at;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n` + offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("");
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}
const png = (name: string, w = 1600, h = 900, rgb?: [number, number, number]): DroppedFile => ({ name, type: "image/png", bytes: solidPng(w, h, rgb) });

describe("storyboards", { timeout: 180_000 }, () => {
  it("makes panels of dropped pictures only, replaces one panel's picture, moves and deletes panels", async () => {
    const app = await openApp(site, seeded);
    const { page } = app;
    await go(page, "Storyboards");
    const board = page.getByRole("region", { name: "Storyboards" });
    await expect.poll(() => board.getByText("Add a scene heading").count()).toBe(0);
    await dropFiles(page, board.getByText("Drop drawings or frame grabs"), [png("one.png"), { name: "notes.txt", type: "text/plain", bytes: Buffer.from("hello") }, png("two.png", 300, 800, [20, 90, 200])]);
    const panels = board.getByRole("listitem", { name: /^Panel \d$/ });
    await expect.poll(() => panels.count()).toBe(2);
    await expect.poll(() => board.locator(".panel-picture img").count()).toBe(2);
    expect(await alerts(page).count()).toBe(0);
    expect(await board.getByText("2 panels · animatic :04").count()).toBe(1);
    const sceneCount = board.getByRole("navigation", { name: "Scenes" }).locator("[aria-current] .day-list-date");
    expect(await sceneCount.textContent()).toBe("2 panels");
    // Pictures show from small copies, never the full file.
    const sizes = await board.locator(".panel-picture img").evaluateAll((imgs) => imgs.map((i) => [(i as HTMLImageElement).naturalWidth, (i as HTMLImageElement).naturalHeight]));
    expect(sizes).toEqual([[640, 360], [240, 640]]);
    let previs = await stored(app);
    expect(previs.media.map((m) => [m.name, m.category, m.kind])).toEqual([["one.png", "storyboard", "image"], ["two.png", "storyboard", "image"]]);
    const [first, second] = previs.frames;

    // A drop on a panel takes its first file and reaches no further: still two panels.
    await dropFiles(page, panels.nth(0).locator(".panel-drop"), [png("three.png", 400, 400), png("four.png")]);
    await expect.poll(async () => (await stored(app)).media.length).toBe(3);
    previs = await stored(app);
    expect(previs.frames.find((f) => f.id === first.id)?.assetId).toBe(previs.media[2].id);
    expect(await panels.count()).toBe(2);
    await dropFiles(page, panels.nth(1).locator(".panel-drop"), [{ name: "notes.txt", type: "text/plain", bytes: Buffer.from("x") }]);
    await expect.poll(() => alerts(page).textContent()).toBe("notes.txt is not an image.×");
    await alerts(page).getByRole("button", { name: "Dismiss" }).click();

    await panels.nth(0).getByPlaceholder("Action / caption").fill("Mara turns");
    await panels.nth(1).getByPlaceholder("2s").fill("3.5");
    await panels.nth(1).getByLabel("Size").selectOption("CU");
    expect(await panels.nth(0).getByRole("button", { name: "Move earlier" }).isDisabled()).toBe(true);
    await panels.nth(1).getByRole("button", { name: "Move earlier" }).click();
    await page.screenshot({ path: "/tmp/storyboards.png", fullPage: true });
    await page.reload();
    await go(page, "Storyboards");
    await expect.poll(() => board.getByText("2 panels · animatic :06").count()).toBe(1);
    previs = await stored(app);
    expect(previs.frames.map((f) => [f.id, f.order])).toEqual([[first.id, 1], [second.id, 0]]);
    expect(await panels.nth(1).getByRole("img").getAttribute("alt")).toBe("Mara turns");
    expect(await panels.nth(1).getByRole("button", { name: "Move later" }).isDisabled()).toBe(true);
    await panels.nth(0).getByRole("button", { name: "Delete" }).click();
    await expect.poll(async () => (await stored(app)).frames.length).toBe(1);
    previs = await stored(app);
    expect(previs.frames).toEqual([expect.objectContaining({ id: first.id, order: 0 })]);
    expect(previs.media).toHaveLength(3); // the deleted panel's picture stays in the library
    expect(await sceneCount.textContent()).toBe("1 panels");
    await app.context.close();
  });

  it("makes a panel of a drawing in SVG, shown as a picture", async () => {
    const app = await openApp(site, seeded);
    const { page } = app;
    await go(page, "Storyboards");
    const board = page.getByRole("region", { name: "Storyboards" });
    const drawing = '<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="320" height="180"><rect width="320" height="180" fill="#3a6"/></svg>';
    await dropFiles(page, board.getByText("Drop drawings or frame grabs"), [{ name: "frame.svg", type: "image/svg+xml", bytes: Buffer.from(drawing) }]);
    await expect.poll(() => board.locator(".panel-picture img").count()).toBe(1);
    const size = await board.locator(".panel-picture img").evaluate((i) => [(i as HTMLImageElement).naturalWidth, (i as HTMLImageElement).naturalHeight]);
    expect(size).toEqual([320, 180]);
    expect(await alerts(page).count()).toBe(0);
    expect((await stored(app)).media.map((m) => [m.name, m.kind])).toEqual([["frame.svg", "image"]]);
    await app.context.close();
  });

  it.each([
    ["a 20,000 × 20,000 PNG", { name: "bomb.png", type: "image/png", bytes: hugePng(20_000) }, "bomb.png is over 100 million pixels."],
    ["text called a picture", { name: "fake.png", type: "image/png", bytes: Buffer.from("not a picture at all") }, "fake.png is not a picture this app can read."],
    ["text called a drawing", { name: "fake.svg", type: "image/svg+xml", bytes: Buffer.from("hello <svg>") }, "fake.svg is not a picture this app can read."],
  ])("refuses %s by name and takes the others", async (_name, bad, sentence) => {
    const app = await openApp(site, seeded);
    const { page } = app;
    await go(page, "Storyboards");
    const board = page.getByRole("region", { name: "Storyboards" });
    await dropFiles(page, board.getByText("Drop drawings or frame grabs"), [bad, png("fine.png", 200, 100)]);
    await expect.poll(() => alerts(page).textContent()).toBe(sentence + "×");
    await expect.poll(async () => (await stored(app)).frames.length).toBe(1);
    expect((await stored(app)).media.map((m) => m.name)).toEqual(["fine.png"]);
    await app.context.close();
  });
});

describe("the media library", { timeout: 120_000 }, () => {
  it("keeps a 50 MB file across a reload and refuses a 513 MB one at once", async () => {
    const big = join(dir, "previs render.bin");
    writeFileSync(big, Buffer.alloc(50 * 1024 * 1024, 7));
    const huge = join(dir, "whole film.mov");
    execFileSync("truncate", ["-s", String(513 * 1024 * 1024), huge]);
    const app = await openApp(site, seeded);
    const { page } = app;
    await go(page, "Previs and references");
    const library = page.getByRole("region", { name: "Previs and references" });
    await expect.poll(() => library.getByText("Nothing uploaded here yet.").count()).toBe(1);
    await library.getByLabel("Upload as").selectOption({ label: "Animatic" });
    const input = library.getByTestId("media-upload");
    await input.setInputFiles(huge);
    await expect.poll(() => alerts(page).textContent()).toBe("whole film.mov is larger than 512 MB.×");
    expect((await stored(app)).media).toEqual([]);
    await input.setInputFiles(big);
    await expect.poll(async () => (await stored(app)).media.length).toBe(1);
    await page.reload();
    await go(page, "Previs and references");
    const link = library.getByRole("link", { name: "File · download" });
    await link.waitFor();
    expect(await link.getAttribute("download")).toBe("previs render.bin");
    const [download] = await Promise.all([page.waitForEvent("download"), link.click()]);
    expect(download.suggestedFilename()).toBe("previs render.bin");
    expect(statSync(await download.path()).size).toBe(50 * 1024 * 1024);
    expect((await stored(app)).media[0]).toMatchObject({ name: "previs render.bin", category: "animatic", size: 50 * 1024 * 1024 });
    expect(await page.getByRole("navigation", { name: "Scenes" }).getByRole("button", { name: /Whole project/ }).textContent()).toBe("Whole project1 files");
    await library.getByRole("button", { name: "Remove" }).click();
    expect(await library.getByText("Nothing uploaded here yet.").count()).toBe(1);
    await app.context.close();
  });

  it("lists a file whose scene left the script with the whole project, where it can be seen and refiled", async () => {
    const [hall] = doc.blocks.filter((b) => b.type === "scene_heading");
    const asset = (id: string, name: string, sceneId?: string): MediaAsset => ({
      id, kind: "other", category: "previs", name, mime: "", size: 1, uri: `local:${id}`, createdAt: "2026-03-01T00:00:00.000Z", ...(sceneId ? { sceneId } : {}),
    });
    const previs: PrevisData = { media: [asset("m_1", "hall.bin", hall.id), asset("m_2", "cut scene.bin", "b_gone"), asset("m_3", "project.bin")], frames: [] };
    const app = await openApp(site, { ...seeded, "quillary.previs": JSON.stringify(previs) });
    const { page } = app;
    await go(page, "Previs and references");
    const library = page.getByRole("region", { name: "Previs and references" });
    const scenes = page.getByRole("navigation", { name: "Scenes" });
    expect(await scenes.getByRole("button", { name: /Whole project/ }).textContent()).toBe("Whole project2 files");
    expect(await library.locator(".media-card").evaluateAll((cards) => cards.map((c) => c.getAttribute("aria-label")))).toEqual(["cut scene.bin", "project.bin"]);
    const card = library.getByRole("listitem", { name: "cut scene.bin" });
    expect(await card.getByLabel("Scene").inputValue()).toBe("");
    await card.getByLabel("Scene").selectOption({ label: "1. INT. HALL - DAY" });
    await expect.poll(async () => (await stored(app)).media[1].sceneId).toBe(hall.id);
    expect(await scenes.getByRole("button", { name: /Whole project/ }).textContent()).toBe("Whole project1 files");
    expect(await scenes.getByRole("button", { name: /HALL/ }).textContent()).toBe("1. INT. HALL - DAY2 files");
    await app.context.close();
  });

  it("says a file the store could not keep will be gone, shows it now, and 'Not on this device' after a reload", async () => {
    const app = await openApp(site, seeded);
    const { page } = app;
    await page.addInitScript(() => {
      if (!sessionStorage.getItem("failed")) window.__framewickFailMediaStore = true;
      sessionStorage.setItem("failed", "1");
    });
    await page.reload();
    await go(page, "Previs and references");
    const library = page.getByRole("region", { name: "Previs and references" });
    const file = join(dir, "lookbook.png");
    writeFileSync(file, solidPng(120, 80));
    await library.getByTestId("media-upload").setInputFiles(file);
    await expect.poll(() => alerts(page).textContent()).toBe("lookbook.png could not be kept on this device: it will be gone once this window closes.×");
    await library.getByRole("img", { name: "lookbook.png" }).waitFor();
    await page.reload();
    await go(page, "Previs and references");
    await library.getByText("Not on this device").waitFor();
    expect((await stored(app)).media.map((m) => m.name)).toEqual(["lookbook.png"]);
    await app.context.close();
  });

  it("previews by the stored file's own type, whatever the record says: a PDF embedded with its link, a page and a picture with no small copy only offered", async () => {
    const pdf = join(dir, "lookbook.pdf");
    writeFileSync(pdf, onePagePdf());
    const html = join(dir, "cue.html");
    writeFileSync(html, "<script>alert(1)</script>");
    // A picture of a kind no small copy is made of.
    const tiff = join(dir, "scan.tiff");
    writeFileSync(tiff, Buffer.from([0x49, 0x49, 0x2a, 0x00, 0x08, 0x00, 0x00, 0x00]));
    // A drawing: shown as a picture, never opened as a page.
    const svg = join(dir, "plan.svg");
    writeFileSync(svg, '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="60"><script>parent.alert(1)</script><rect width="100" height="60" fill="red"/></svg>');
    const app = await openApp(site, seeded);
    const { page } = app;
    await go(page, "Previs and references");
    const library = page.getByRole("region", { name: "Previs and references" });
    await library.getByTestId("media-upload").setInputFiles([pdf, html, tiff, svg]);
    // A picture dropped on the library is filed there, not opened as a script by the window.
    const draft = (await app.storage())["quillary.draft"];
    await dropFiles(page, library.getByText("Drop any file here"), [png("still.png", 40, 30)]);
    await expect.poll(async () => (await stored(app)).media.length).toBe(5);
    expect((await app.storage())["quillary.draft"]).toBe(draft);
    expect(await alerts(page).count()).toBe(0);
    // Another device says the page is a video.
    const previs = await stored(app);
    previs.media[1] = { ...previs.media[1], kind: "video", mime: "video/mp4" };
    await page.evaluate((text) => localStorage.setItem("quillary.previs", text), JSON.stringify(previs));
    await page.reload();
    await go(page, "Previs and references");
    const pdfCard = library.getByRole("listitem", { name: "lookbook.pdf" });
    await pdfCard.locator('object[type="application/pdf"]').waitFor({ state: "attached" });
    expect(await pdfCard.getByRole("link", { name: "Open PDF" }).getAttribute("href")).toMatch(/^blob:/);
    const pageCard = library.getByRole("listitem", { name: "cue.html" });
    await pageCard.getByRole("link", { name: "File · download" }).waitFor();
    expect(await library.locator("video, iframe, embed").count()).toBe(0);
    const tiffLink = library.getByRole("listitem", { name: "scan.tiff" }).getByRole("link", { name: "File · download" });
    await tiffLink.waitFor();
    expect(await tiffLink.getAttribute("download")).toBe("scan.tiff");
    // A card draws its picture once it is in view.
    const svgCard = library.getByRole("listitem", { name: "plan.svg" });
    await svgCard.scrollIntoViewIfNeeded();
    await svgCard.locator("img").waitFor();
    expect(await library.locator("object[type='image/svg+xml'], iframe").count()).toBe(0);
    await app.context.close();
  });

  it("plays an H.264 MP4 made by ffmpeg, filed under a scene", async () => {
    const mp4 = join(dir, "animatic.mp4");
    execFileSync("ffmpeg", ["-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=duration=2:size=320x240:rate=15", "-c:v", "libx264", "-pix_fmt", "yuv420p", mp4]);
    const app = await openApp(site, seeded);
    const { page } = app;
    await go(page, "Previs and references");
    const library = page.getByRole("region", { name: "Previs and references" });
    await page.getByRole("navigation", { name: "Scenes" }).getByRole("button", { name: /^2\. EXT\. ROAD/ }).click();
    await library.getByTestId("media-upload").setInputFiles(mp4);
    const video = library.locator("video");
    await video.waitFor();
    expect(await video.getAttribute("preload")).toBe("metadata");
    const played = await video.evaluate(async (v) => {
      const el = v as HTMLVideoElement;
      el.muted = true;
      await el.play();
      await new Promise<void>((ok) => el.addEventListener("timeupdate", () => el.currentTime > 0.2 && ok()));
      return [el.videoWidth, el.videoHeight];
    });
    expect(played).toEqual([320, 240]);
    const [asset] = (await stored(app)).media;
    expect(asset).toMatchObject({ name: "animatic.mp4", kind: "video", mime: "video/mp4" });
    expect(asset.sceneId).toBe(doc.blocks.find((b) => b.type === "scene_heading" && b.text.includes("ROAD"))?.id);
    await page.screenshot({ path: "/tmp/previs-library.png", fullPage: true });
    await app.context.close();
  });
});
