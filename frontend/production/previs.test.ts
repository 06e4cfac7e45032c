import { describe, expect, it } from "vitest";
import {
  addFrame,
  addMediaAsset,
  animaticSeconds,
  cleanMediaName,
  deleteFrame,
  emptyPrevis,
  mediaKind,
  moveFrame,
  removeMediaAsset,
  sceneFrames,
  updateFrame,
  validatePrevis,
  type PrevisData,
} from "./previs";
import { formatSeconds } from "../script-logic/spotTiming";

/** A scene "s1" with panels a, b, c, d and one panel of scene "s2". */
function board(): PrevisData {
  let p = emptyPrevis();
  for (const caption of ["a", "b", "c", "d"]) p = addFrame(p, "s1", { caption }).previs;
  return addFrame(p, "s2", { caption: "other" }).previs;
}
const captions = (p: PrevisData, scene = "s1") => sceneFrames(p, scene).map((f) => `${f.caption}${f.order}`);
const idOf = (p: PrevisData, caption: string) => p.frames.find((f) => f.caption === caption)!.id;

describe("media kinds and names", () => {
  it.each([
    ["video/mp4", "shot 01.mp4", "video"],
    ["", "shot 01.mp4", "other"],
    ["", "set.GLB", "model"],
    ["", "notes.PDF", "pdf"],
    ["application/pdf", "x", "pdf"],
    ["image/png", "a.pdf", "image"],
    ["audio/wav", "temp.wav", "audio"],
    ["model/gltf+json", "scene", "model"],
    ["application/octet-stream", "blocking.blend", "model"],
    ["", "rig.ma", "model"],
    ["text/plain", "notes.txt", "other"],
  ])("type %j, name %j is %s", (type, name, kind) => expect(mediaKind(type, name)).toBe(kind));

  it.each([
    ["C:\\renders\\shot 01.mp4", "shot 01.mp4"],
    ["/home/ana/previs/take.mov", "take.mov"],
    ["a/b\\c.png", "c.png"],
    ["bad\u0000na\u001fme\u0007.jpg", "badname.jpg"],
    ["folder/", "file"],
    ["\u0001\u0002", "file"],
    ["x".repeat(250), "x".repeat(200)],
    ["tab\there.png", "tabhere.png"],
  ])("%j is named %j", (name, clean) => expect(cleanMediaName(name)).toBe(clean));

  it("an asset keeps the clean name, a type cut to 100, the scene and a local address", () => {
    const before = emptyPrevis();
    const at = new Date("2026-03-01T10:00:00Z");
    const { previs, asset } = addMediaAsset(before, { name: "C:\\renders\\shot 01.mp4", type: "video/" + "x".repeat(200), size: 9 }, { sceneId: "s1" }, at);
    expect(before).toEqual(emptyPrevis());
    expect(asset).toMatchObject({ kind: "video", category: "previs", name: "shot 01.mp4", size: 9, sceneId: "s1", createdAt: at.toISOString() });
    expect(asset.mime).toHaveLength(100);
    expect(asset.id).toMatch(/^m_/);
    expect(asset.uri).toBe(`local:${asset.id}`);
    expect(previs.media).toEqual([asset]);
    expect(addMediaAsset(before, { name: "", type: "", size: 0 }).asset).toMatchObject({ name: "file", kind: "other" });
  });
});

describe("storyboard panels", () => {
  it("adds panels at the end of their scene with an empty caption first", () => {
    const p = board();
    expect(captions(p)).toEqual(["a0", "b1", "c2", "d3"]);
    const { frame } = addFrame(p, "s2", { shotSize: "WS" });
    expect(frame).toMatchObject({ sceneId: "s2", order: 1, caption: "", shotSize: "WS" });
    expect(frame.id).toMatch(/^f_/);
  });

  it.each([
    ["the first panel earlier stays first", "a", -1, ["a0", "b1", "c2", "d3"]],
    ["index 10 in a scene of 4 puts it last", "a", 10, ["b0", "c1", "d2", "a3"]],
    ["the last panel one earlier", "d", 2, ["a0", "b1", "d2", "c3"]],
    ["to the front", "c", 0, ["c0", "a1", "b2", "d3"]],
  ])("moving %s", (_name, caption, index, order) => {
    const p = board();
    const moved = moveFrame(p, idOf(p, caption), index as number);
    expect(captions(moved)).toEqual(order);
    expect(captions(moved, "s2")).toEqual(["other0"]);
    expect(captions(p)).toEqual(["a0", "b1", "c2", "d3"]);
  });

  it("a move that changes nothing and an unknown id give the same data back", () => {
    const p = board();
    expect(moveFrame(p, "nope", 1)).toBe(p);
    expect(moveFrame(p, idOf(p, "a"), -5)).toBe(p);
    const moved = moveFrame(p, idOf(p, "b"), 2);
    expect(moved.frames.find((f) => f.caption === "other")).toBe(p.frames.find((f) => f.caption === "other"));
  });

  it("deleting renumbers the scene; updating merges and an absent value clears", () => {
    const p = board();
    const gone = deleteFrame(p, idOf(p, "b"));
    expect(captions(gone)).toEqual(["a0", "c1", "d2"]);
    expect(deleteFrame(p, "nope")).toBe(p);
    const id = idOf(p, "c");
    const edited = updateFrame(updateFrame(p, id, { shotSize: "CU", seconds: 3 }), id, { shotSize: undefined, id: "x" } as never);
    expect(edited.frames.find((f) => f.id === id)).toEqual({ id, sceneId: "s1", order: 2, caption: "c", seconds: 3 });
  });

  it("removing an asset that two panels show leaves both without a picture and keeps other panels", () => {
    const withAsset = addMediaAsset(board(), { name: "p.png", type: "image/png", size: 1 });
    const id = withAsset.asset.id;
    let p = withAsset.previs;
    p = updateFrame(p, idOf(p, "a"), { assetId: id });
    p = updateFrame(p, idOf(p, "b"), { assetId: id });
    const after = removeMediaAsset(p, id);
    expect(after.media).toEqual([]);
    expect(after.frames.filter((f) => "assetId" in f)).toEqual([]);
    expect(after.frames[2]).toBe(p.frames[2]);
    expect(removeMediaAsset(p, "nope")).toBe(p);
  });

  it("a scene of 3 s, none and 1.5 s lasts 6.5 seconds, shown :07", () => {
    let p = emptyPrevis();
    p = addFrame(p, "s1", { seconds: 3 }).previs;
    p = addFrame(p, "s1").previs;
    p = addFrame(p, "s1", { seconds: 1.5 }).previs;
    p = addFrame(p, "s2", { seconds: 10 }).previs;
    expect(animaticSeconds(p, "s1")).toBe(6.5);
    expect(formatSeconds(animaticSeconds(p, "s1"))).toBe(":07");
    expect(animaticSeconds(p)).toBe(16.5);
  });
});

describe("previs from storage or another device", () => {
  it("reads each field by its type", () => {
    const out = validatePrevis({
      media: [
        { id: "m", name: "a/b.mp4", mime: "video/mp4", size: "12", kind: "script", category: "weird", sceneId: 4, notes: "n" },
        { id: 3 },
        null,
        "m",
      ],
      frames: [
        { id: "f1", sceneId: "s", order: 1, seconds: "5", caption: 7, shotSize: "CU", assetId: "m" },
        { id: "f2", sceneId: "s", order: "0", seconds: 2.5 },
        { id: "f3", x: 1 },
        { id: "f4", sceneId: "s", seconds: -1, order: Number.NaN },
      ],
    });
    expect(out.media).toEqual([
      { id: "m", kind: "video", category: "previs", name: "b.mp4", mime: "video/mp4", size: 0, uri: "local:m", notes: "n", createdAt: "" },
    ]);
    expect(out.frames).toEqual([
      { id: "f1", sceneId: "s", order: 1, caption: "", shotSize: "CU", assetId: "m" },
      { id: "f2", sceneId: "s", order: 1, caption: "", seconds: 2.5 },
      { id: "f4", sceneId: "s", order: 3, caption: "" },
    ]);
    // A text "seconds" is never summed as text.
    expect(animaticSeconds(out, "s")).toBe(6.5);
    expect(() => validatePrevis({ media: {}, frames: [] })).toThrow("Bad previs data");
  });
});
