// The breakdown's element catalog and category editor in a browser, by keyboard where a crew would use it;
// every change read back from storage and after a reload.
import { PNG } from "pngjs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { parseFountain } from "../formats/fountain";
import { emptyProduction, type Production, type Tag } from "../production/production";
import { openApp, startAppSite, type AppPage, type AppSite } from "./appPage";

let site: AppSite;
beforeAll(async () => {
  site = await startAppSite();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

const doc = parseFountain(
  `Title: Elements Test

INT. FARMHOUSE - NIGHT

MARA draws the gun.

EXT. BARN - DAY

The revolver lies in the hay.
`,
  "feature",
);
const [S1, S2] = doc.blocks.filter((b) => b.type === "scene_heading").map((b) => b.id);
const tag = (id: string, sceneId: string, category: string, name: string): Tag => ({ id, sceneId, category, name });
const production: Production = {
  ...emptyProduction(),
  tags: [tag("t1", S1, "props", "GUN"), tag("t2", S2, "props", "REVOLVER"), tag("t3", S1, "cast", "Mara"), tag("t4", S2, "custom:drones", "Quad")],
  categories: [{ id: "custom:drones", label: "Drones", color: "#5C8A8A" }],
  contacts: [
    { id: "c1", name: "Lee Park", role: "Actor" },
    { id: "c2", name: "Sam Grip", role: "Grip" },
  ],
};

async function openView(view: "Elements" | "Categories"): Promise<AppPage> {
  const app = await openApp(site, { "quillary.draft": JSON.stringify(doc), "quillary.production": JSON.stringify(production) });
  await app.page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Breakdown" }).click();
  await app.page.getByRole("group", { name: "Breakdown view" }).getByRole("button", { name: view }).click();
  return app;
}
const stored = async (app: AppPage) => JSON.parse((await app.storage())["quillary.production"]) as Production;

describe("the element catalog", { timeout: 180_000 }, () => {
  it("merges ticked props, keeps status, cost and vendor, casts an actor, and holds across a reload", async () => {
    const app = await openView("Elements");
    const { page } = app;
    const catalog = page.getByRole("region", { name: "Elements" });
    // Cast first, offering only the cast-like contacts.
    expect(await catalog.getByLabel("Actor for Mara").locator("option").allTextContents()).toEqual(["Not cast", "Lee Park"]);
    expect(await catalog.getByLabel("Cast ID for Mara").getAttribute("placeholder")).toBe("1");
    await catalog.getByLabel("Actor for Mara").selectOption({ label: "Lee Park" });

    await catalog.getByRole("group", { name: "Category" }).getByRole("button", { name: /Props/ }).click();
    await catalog.getByLabel("Select GUN").check();
    await catalog.getByLabel("Select REVOLVER").press("Space");
    await catalog.getByText("2 selected.").waitFor();
    await page.screenshot({ path: "/tmp/elements-merge.png", fullPage: true });
    await catalog.getByRole("group", { name: "Merge" }).getByRole("button", { name: "REVOLVER" }).click();
    await catalog.getByText("· also GUN").waitFor();
    expect(await catalog.getByLabel("Select GUN").count()).toBe(0);

    await catalog.getByLabel("Status of REVOLVER").selectOption("sourcing");
    await catalog.getByLabel("Cost of REVOLVER").fill("125.5");
    await catalog.getByLabel("Vendor for REVOLVER").focus(); // leaving the cost stores it
    await page.keyboard.type("Prop House");
    await page.keyboard.press("Tab");
    await expect.poll(async () => (await stored(app)).elements.find((e) => e.name === "REVOLVER")).toMatchObject({
      category: "props",
      aliases: ["GUN"],
      status: "sourcing",
      cost: 125.5,
      vendor: "Prop House",
    });

    await page.reload();
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Breakdown" }).click();
    await page.getByRole("group", { name: "Breakdown view" }).getByRole("button", { name: "Elements" }).click();
    expect(await catalog.getByLabel("Actor for Mara").inputValue()).toBe("c1");
    await catalog.getByRole("group", { name: "Category" }).getByRole("button", { name: /Props/ }).click();
    expect(await catalog.getByLabel("Cost of REVOLVER").inputValue()).toBe("125.5");
    expect(await catalog.getByLabel("Status of REVOLVER").inputValue()).toBe("sourcing");
    const p = await stored(app);
    expect(p.tags.filter((t) => t.category === "props").map((t) => t.name)).toEqual(["REVOLVER", "REVOLVER"]);
    await app.context.close();
  });

  it("opens a row by keyboard: renames, holds, links what comes with it, flags, and moves it", async () => {
    const app = await openView("Elements");
    const { page } = app;
    const catalog = page.getByRole("region", { name: "Elements" });
    await catalog.getByRole("button", { name: "Mara" }).focus();
    await page.keyboard.press("Enter");
    await catalog.getByText("In 1 scene: 1 INT. FARMHOUSE - NIGHT").waitFor();
    await catalog.getByLabel("Drop and pick up after").fill("150");
    await catalog.getByLabel("Name of the linked element").focus();
    await page.keyboard.type("Work jacket");
    await page.keyboard.press("Enter");
    await catalog.getByRole("button", { name: "Unlink Work jacket" }).waitFor();
    await catalog.getByRole("checkbox", { name: "Stunts" }).check();
    await page.screenshot({ path: "/tmp/elements-open.png", fullPage: true });
    await expect.poll(async () => (await stored(app)).elements.find((e) => e.name === "Mara")).toMatchObject({
      dropAfter: 99,
      links: [{ category: "wardrobe", name: "Work jacket" }],
      flags: ["stunts"],
    });
    // Linking tags it now wherever Mara is.
    expect((await stored(app)).tags.some((t) => t.category === "wardrobe" && t.name === "Work jacket" && t.sceneId === S1)).toBe(true);
    await catalog.getByLabel("Drop and pick up after").fill("0");
    await catalog.getByLabel("Name", { exact: true }).fill("Mara Voss");
    await catalog.getByLabel("Name", { exact: true }).press("Tab");
    await expect.poll(async () => (await stored(app)).elements.find((e) => e.name === "Mara Voss")?.dropAfter).toBe(1);
    expect((await stored(app)).tags.find((t) => t.id === "t3")?.name).toBe("Mara Voss");

    await catalog.getByRole("combobox", { name: "Category", exact: true }).selectOption("background");
    await catalog.getByText("Nothing in cast yet.").waitFor();
    await page.reload();
    expect((await stored(app)).tags.find((t) => t.id === "t3")).toMatchObject({ category: "background", name: "Mara Voss" });
    await app.context.close();
  });

  it("shows what is kept again when a field is left with what it cannot keep", async () => {
    const app = await openView("Elements");
    const { page } = app;
    const catalog = page.getByRole("region", { name: "Elements" });
    await catalog.getByRole("group", { name: "Category" }).getByRole("button", { name: /Props/ }).click();
    const cost = catalog.getByLabel("Cost of GUN");
    for (const typed of ["40", "-5"]) {
      await cost.fill(typed);
      await cost.press("Tab");
    }
    expect(await cost.inputValue()).toBe("40");
    await catalog.getByRole("button", { name: "GUN", exact: true }).click();
    const name = catalog.getByLabel("Name", { exact: true });
    for (const typed of ["  ", "gun"]) {
      await name.fill(typed);
      await name.press("Tab");
      expect(await name.inputValue()).toBe("GUN");
    }
    expect((await stored(app)).elements.map((e) => [e.name, e.cost])).toEqual([["GUN", 40]]);

    await page.getByRole("group", { name: "Breakdown view" }).getByRole("button", { name: "Categories" }).click();
    for (const label of ["Cast", "Drones"]) {
      const field = page.getByLabel(`Name of ${label}`);
      await field.fill("");
      await field.press("Tab");
      expect(await field.inputValue()).toBe(label);
    }
    expect((await stored(app)).categories?.find((c) => c.id === "custom:drones")?.label).toBe("Drones");
    await app.context.close();
  });
});

// A small opaque PNG, and a file that only starts like a HEIC.
function png(width: number, height: number): Buffer {
  const image = new PNG({ width, height });
  image.data.fill(200);
  return PNG.sync.write(image);
}
const fakeHeic = Buffer.concat([Buffer.from([0, 0, 0, 24]), Buffer.from("ftypheic\0\0\0\0mif1heic", "latin1"), Buffer.alloc(64)]);

describe("element pictures", { timeout: 180_000 }, () => {
  it("adds pictures under the app's policy, loading the HEIC decoder on the first HEIC pick only", async () => {
    const app = await openView("Elements");
    const { page } = app;
    const requests: string[] = [];
    const refused: string[] = [];
    page.on("request", (r) => requests.push(r.url()));
    page.on("console", (m) => {
      if (/Content Security Policy|Refused to/i.test(m.text())) refused.push(m.text());
    });
    const catalog = page.getByRole("region", { name: "Elements" });
    await catalog.getByRole("button", { name: "Mara" }).click();
    const pick = catalog.getByLabel("Pictures of Mara");
    await pick.setInputFiles([{ name: "wide.png", mimeType: "image/png", buffer: png(1800, 600) }]);
    await catalog.getByRole("img", { name: "Picture 1 of Mara" }).waitFor();
    const heifChunk = (u: string) => /libheif/i.test(u);
    expect(requests.filter(heifChunk)).toEqual([]);

    await pick.setInputFiles([
      { name: "phone.heic", mimeType: "image/heic", buffer: fakeHeic },
      { name: "small.png", mimeType: "image/png", buffer: png(300, 200) },
    ]);
    await page.getByText("Could not add a picture: phone.heic (not a readable picture).").waitFor();
    await catalog.getByRole("img", { name: "Picture 2 of Mara" }).waitFor();
    expect(requests.filter(heifChunk).length).toBeGreaterThan(0);
    expect(refused).toEqual([]);
    await page.screenshot({ path: "/tmp/element-pictures.png", fullPage: true });

    await page.reload();
    const images = (await stored(app)).elements.find((e) => e.name === "Mara")?.images ?? [];
    expect(images.map((i) => i.src.slice(0, 23))).toEqual(["data:image/jpeg;base64,", "data:image/jpeg;base64,"]);
    for (const i of images) expect(i.id).toMatch(/^img_[0-9a-z]+$/);
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Breakdown" }).click();
    await page.getByRole("group", { name: "Breakdown view" }).getByRole("button", { name: "Elements" }).click();
    await catalog.getByRole("button", { name: "Mara" }).click();
    await catalog.getByRole("button", { name: "Remove picture" }).first().click();
    await catalog.getByRole("button", { name: "Remove picture" }).first().click();
    await expect.poll(async () => (await stored(app)).elements.find((e) => e.name === "Mara")?.images).toBeUndefined();
    await app.context.close();
  });

  it("adds only as many pictures as fit under twelve, the first ones picked, then offers no more", async () => {
    const src = `data:image/png;base64,${png(4, 4).toString("base64")}`;
    const ten = Array.from({ length: 10 }, (_, i) => ({ id: `img_old${i}`, src }));
    const app = await openApp(site, {
      "quillary.draft": JSON.stringify(doc),
      "quillary.production": JSON.stringify({ ...production, elements: [{ id: "e1", category: "cast", name: "Mara", images: ten }] }),
    });
    const { page } = app;
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Breakdown" }).click();
    await page.getByRole("group", { name: "Breakdown view" }).getByRole("button", { name: "Elements" }).click();
    const catalog = page.getByRole("region", { name: "Elements" });
    await catalog.getByRole("button", { name: "Mara" }).click();
    await catalog.getByLabel("Pictures of Mara").setInputFiles(
      [30, 40, 50, 60, 70].map((w) => ({ name: `p${w}.png`, mimeType: "image/png", buffer: png(w, 20) })),
    );
    await catalog.getByRole("img", { name: "Picture 12 of Mara" }).waitFor();
    const images = (await stored(app)).elements.find((e) => e.name === "Mara")?.images ?? [];
    expect(images.slice(0, 10).map((i) => i.id)).toEqual(ten.map((i) => i.id));
    // The first two picked, downscaled to JPEGs of their own size.
    const sizes = await page.evaluate((urls) => Promise.all(urls.map((u) => new Promise<number>((done) => {
      const img = new Image();
      img.onload = () => done(img.naturalWidth);
      img.src = u;
    }))), images.slice(10).map((i) => i.src));
    expect(sizes).toEqual([30, 40]);
    expect(await catalog.getByRole("button", { name: "+ Add" }).count()).toBe(0);
    await app.context.close();
  });
});

describe("the category editor", { timeout: 180_000 }, () => {
  it("renames, reorders, hides, adds and removes categories, and restores the standard list", async () => {
    const app = await openView("Categories");
    const { page } = app;
    const editor = page.getByRole("region", { name: "Categories" });
    // The stored custom category leads; the first row cannot move up.
    expect(await editor.getByRole("button", { name: "Move Drones up" }).isDisabled()).toBe(true);
    await editor.getByRole("button", { name: "Move Cast down" }).click();
    await editor.getByLabel("Name of Props").fill("Hand props");
    await editor.getByLabel("Name of Props").press("Enter");
    await editor.getByRole("listitem").filter({ has: page.getByLabel("Name of Hand props") }).getByLabel("Show").uncheck();
    await editor.getByLabel("New category name").fill("Animals handlers");
    await editor.getByLabel("New category name").press("Enter");
    await editor.getByLabel("Name of Animals handlers").waitFor();
    expect(await editor.getByLabel("New category name").inputValue()).toBe("");
    await editor.getByRole("button", { name: "Remove Drones" }).click();
    await page.screenshot({ path: "/tmp/categories.png", fullPage: true });

    const p = await stored(app);
    const ids = (p.categories ?? []).map((c) => c.id);
    expect(ids.indexOf("cast")).toBe(1); // after Drones went
    expect(p.categories?.find((c) => c.id === "props")).toMatchObject({ label: "Hand props", hidden: true });
    expect(ids).toContain("custom:animals_handlers");
    expect(ids).not.toContain("custom:drones");
    expect(p.tags.find((t) => t.id === "t4")?.category).toBe("miscellaneous");

    await page.reload();
    await page.getByRole("navigation", { name: "Project" }).getByRole("button", { name: "Breakdown" }).click();
    await page.getByRole("group", { name: "Breakdown view" }).getByRole("button", { name: "Categories" }).click();
    expect(await editor.getByLabel("Name of Hand props").inputValue()).toBe("Hand props");
    await editor.getByRole("button", { name: "Standard names, colors and order" }).click();
    await editor.getByLabel("Name of Props").waitFor();
    await expect.poll(async () => (await stored(app)).categories?.map((c) => c.id)).toEqual(["custom:animals_handlers"]);
    expect(await editor.getByRole("button", { name: "Move Animals handlers up" }).isDisabled()).toBe(true);
    expect(await editor.getByRole("button", { name: "Standard names, colors and order" }).count()).toBe(1);
    await app.context.close();
  });
});
