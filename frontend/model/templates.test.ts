import { describe, expect, it } from "vitest";
import { paginate } from "./pagination";
import { scriptTemplates, titleCase } from "./templates";
import { validateDocument } from "./validation";

const byId = (id: string) => scriptTemplates.find((t) => t.id === id)!;
const outline = (id: string) => byId(id).build().blocks.map((b) => `${b.type}:${b.text}`);

describe("scriptTemplates", () => {
  it("lists the nine templates in menu order with their formats", () => {
    expect(scriptTemplates.map((t) => [t.id, t.name, t.format])).toEqual([
      ["feature-three-act", "Feature, three acts", "feature"],
      ["tv-half-hour", "TV half-hour", "tv-single-cam"],
      ["tv-hour", "TV hour", "tv-single-cam"],
      ["multi-cam", "Multi-camera sitcom", "tv-multi-cam"],
      ["stage-play", "Stage play", "stage-play"],
      ["audio-drama", "Audio drama or podcast", "audio-drama"],
      ["short", "Short film", "short"],
      ["spot-30", "Commercial, :30", "commercial"],
      ["novel", "Novel", "novel"],
    ]);
    expect(byId("spot-30").hint).toBe("Open, product, call to action, timed");
  });

  it("builds fresh, loadable documents with fresh ids on every call", () => {
    for (const t of scriptTemplates) {
      const a = t.build();
      const b = t.build();
      expect(a.id).not.toBe(b.id);
      const ids = new Set(a.blocks.map((x) => x.id));
      expect(b.blocks.some((x) => ids.has(x.id))).toBe(false);
      expect(a.format).toBe(t.format);
      expect(validateDocument(JSON.parse(JSON.stringify(a)))).toEqual(a);
      expect(() => paginate(a)).not.toThrow();
    }
  });

  it.each([
    ["tv-hour", 24],
    ["tv-half-hour", 16],
    ["feature-three-act", 11],
    ["multi-cam", 9],
    ["stage-play", 9],
    ["audio-drama", 5],
    ["short", 4],
    ["spot-30", 4],
    ["novel", 2],
  ])("%s has %i blocks", (id, count) => {
    expect(byId(id).build().blocks.length).toBe(count);
  });

  it("builds the acts of the television templates", () => {
    expect(outline("tv-half-hour").slice(4, 12)).toEqual([
      "act_break:ACT ONE",
      "synopsis:The A-story problem arrives; the B-story starts.",
      "scene_heading:",
      "act_end:END OF ACT ONE",
      "act_break:ACT TWO",
      "synopsis:It all comes to a head, then settles into a new normal.",
      "scene_heading:",
      "act_end:END OF ACT TWO",
    ]);
    expect(outline("tv-hour").slice(-4)).toEqual(["act_break:ACT FIVE", "synopsis:Resolution, and what it costs.", "scene_heading:", "act_end:END OF ACT FIVE"]);
  });

  it("keeps exact texts: the ellipsis, trailing spaces, sections without depth", () => {
    expect(outline("stage-play")[6]).toBe("action:(The stage. Light comes up on\u2026)");
    expect(outline("audio-drama")).toEqual([
      "transition:MUSIC: THEME IN, THEN UNDER",
      "scene_heading:SCENE 1. ",
      "synopsis:Where are we, by sound alone? The first lines should tell the listener.",
      "action:SFX: ",
      "transition:MUSIC: STING",
    ]);
    const feature = byId("feature-three-act").build();
    expect(feature.blocks[1]).toEqual({ id: feature.blocks[1].id, type: "section", text: "Act One: the world, the want, the push" });
    expect(feature.titlePage).toEqual({});
    expect(Object.keys(feature)).toEqual(["id", "format", "titlePage", "blocks"]);
  });

  it("builds the spot with its title, length and timed rows", () => {
    const spot = byId("spot-30").build();
    expect(spot.titlePage).toEqual({ title: "Untitled spot" });
    expect(spot.spot).toEqual({ length: 30 });
    expect(spot.blocks.map((b) => [b.type, b.text, b.audio, b.seconds])).toEqual([
      ["av_row", "OPEN ON: ", "", 5],
      ["av_row", "", "", 15],
      ["av_row", "PRODUCT SHOT. ", "", 7],
      ["av_row", "END CARD: logo and call to action.", "VO: ", 3],
    ]);
  });
});

describe("titleCase", () => {
  it.each([
    ["BAYOU ROAD", "Bayou Road"],
    ["pickup truck", "Pickup Truck"],
    ["JOE'S DINER", "Joe's Diner"],
    ["don't stop", "Don't Stop"],
    ["ROCK\u2019N ROLL", "Rock\u2019n Roll"],
    ["'TIS THE SEASON", "'Tis The Season"],
    ["EAST-WEST 2ND FLOOR", "East-West 2nd Floor"],
    ["ÉCOLE DU NORD", "École Du Nord"],
    ["O'BRIEN AND D’ARCY", "O'Brien And D’Arcy"],
    ["MARIA'S MOTHER", "Maria's Mother"],
  ])("%s is %s", (text, expected) => expect(titleCase(text)).toBe(expected));
});
