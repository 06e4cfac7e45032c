import { describe, expect, it, vi } from "vitest";
import { createProjectStore, type PartName } from "./projectStore";
import type { ProjectParts } from "./projectFile";
import { newDocument } from "./sampleScript";
import { emptyProduction } from "../production/production";
import { emptyBudget } from "../production/budget";
import { emptyPrevis } from "../production/previs";
import { replaceBlockText, startRevision, type ScriptDocument } from "../model";

const startParts = (): ProjectParts => ({
  document: newDocument("feature"),
  previs: emptyPrevis(),
  production: emptyProduction(),
  budget: emptyBudget(),
  later: [],
});
const retitled = (d: ScriptDocument, title: string): ScriptDocument => ({ ...d, titlePage: { ...d.titlePage, title } });

describe("the project store", () => {
  it("undo and redo bring back the parts that rode on a step, and the document", () => {
    const start = startParts();
    const store = createProjectStore(start);
    const opened = { ...startParts(), document: retitled(start.document, "Opened") };
    store.commitWithParts(opened.document, opened);
    expect(store.get().production).toBe(opened.production);
    expect(store.step("undo")).toBe(true);
    expect(store.get().document).toBe(start.document);
    expect(store.get().production).toBe(start.production);
    expect(store.get().budget).toBe(start.budget);
    expect(store.step("redo")).toBe(true);
    expect(store.get().document).toBe(opened.document);
    expect(store.get().production).toBe(opened.production);
    expect(store.step("redo")).toBe(false);
  });

  it("a change is one undo step that reverts only itself, keeping edits made since, and redoes", () => {
    const start = startParts();
    const store = createProjectStore(start);
    const contact = (id: string) => ({ id, name: id }) as ProjectParts["production"]["contacts"][number];
    const withContact = (id: string) => (p: ProjectParts["production"]) => ({ ...p, contacts: [...p.contacts, contact(id)] });
    const change = {
      apply: (o: { production: ProjectParts["production"] }) => ({ production: withContact("a")(o.production) }),
      revert: (o: { production: ProjectParts["production"] }) => ({ production: { ...o.production, contacts: o.production.contacts.filter((c) => c.id !== "a") } }),
    };
    store.commitChange(change);
    const changed = store.get().document;
    expect(changed).not.toBe(start.document);
    expect(changed.blocks).toBe(start.document.blocks);
    store.update("production", withContact("b"));
    store.update("budget", (b) => ({ ...b, contingencyPct: 5 }));
    expect(store.step("undo")).toBe(true);
    expect(store.get().document).toBe(start.document);
    expect(store.get().production.contacts.map((c) => c.id)).toEqual(["b"]);
    expect(store.get().budget.contingencyPct).toBe(5);
    expect(store.step("redo")).toBe(true);
    expect(store.get().document).toBe(changed);
    expect(store.get().production.contacts.map((c) => c.id)).toEqual(["b", "a"]);
    expect(store.step("undo")).toBe(true);
    expect(store.get().production.contacts.map((c) => c.id)).toEqual(["b"]);
  });

  it("a plain step keeps the other parts as they are now", () => {
    const start = startParts();
    const store = createProjectStore(start);
    store.commit(retitled(start.document, "One"));
    const later = { ...start.production, contacts: [] };
    store.setOthers({ production: later });
    store.step("undo");
    expect(store.get().document).toBe(start.document);
    expect(store.get().production).toBe(later);
  });

  it("an updater reads the newest record, never the one it was made with", () => {
    const store = createProjectStore(startParts());
    const addNote = (text: string) => store.update("later", (items) => [...items, { id: text, text } as unknown as (typeof items)[number]]);
    addNote("a");
    addNote("b");
    expect(store.get().later.map((i) => i.id)).toEqual(["a", "b"]);
  });

  it("a change tells only its own part's listeners, once; a no-op tells nobody and keeps the record", () => {
    const start = startParts();
    const store = createProjectStore(start);
    const heard: Record<string, number> = {};
    const changes: PartName[][] = [];
    for (const name of ["document", "production", "budget", "previs", "later"] as const) store.subscribe(name, () => (heard[name] = (heard[name] ?? 0) + 1));
    const both = vi.fn();
    store.subscribe(["production", "budget"], both);
    store.listen((c) => changes.push([...c]));

    store.update("production", (p) => p);
    store.setOthers({ budget: start.budget });
    expect(store.commit(start.document)).toBe(false);
    expect(store.step("undo")).toBe(false);
    expect(store.get()).toBe(start);
    expect(heard).toEqual({});

    store.update("production", (p) => ({ ...p, tags: [] }));
    expect(heard).toEqual({ production: 1 });
    store.setOthers({ production: emptyProduction(), budget: emptyBudget() });
    expect(heard).toEqual({ production: 2, budget: 1 });
    expect(both).toHaveBeenCalledTimes(2);
    expect(changes).toEqual([["production"], ["production", "budget"]]);
  });

  it("setOthers never replaces the document outside the undo history", () => {
    const start = startParts();
    const store = createProjectStore(start);
    store.setOthers({ ...startParts(), document: retitled(start.document, "Sneaked") } as never);
    expect(store.get().document).toBe(start.document);
  });

  it("tells its owner before a writer's step or a screen's edit is shown, not before a no-op or a record from elsewhere", () => {
    const recorded = vi.fn();
    const start = startParts();
    const store = createProjectStore(start, { recorded });
    store.commit(start.document);
    store.step("undo");
    expect(recorded).not.toHaveBeenCalled();
    store.commit(retitled(start.document, "x"));
    store.step("undo");
    expect(recorded).toHaveBeenCalledTimes(2);
    // A screen's edit of another part is the writer's too; a record from elsewhere is not.
    store.onProduction((p) => p);
    store.onLater(store.get().later);
    store.setOthers({ budget: { ...start.budget } });
    expect(recorded).toHaveBeenCalledTimes(2);
    store.onProduction((p) => ({ ...p, contacts: [{ id: "person_1", name: "Mara", role: "Actor" }] }));
    store.onBudget((b) => ({ ...b }));
    store.onPrevis((v) => ({ ...v }));
    store.onLater([{ id: "l1", text: "Idea", done: false, at: 0 }]);
    expect(recorded).toHaveBeenCalledTimes(6);
  });

  it("the editor road marks blocks changed under an open revision and keeps typing in one block as one undo step", () => {
    const start = startParts();
    const revised = startRevision(start.document, "2026-03-02");
    const store = createProjectStore({ ...start, document: revised });
    const typed = (d: ScriptDocument, text: string): ScriptDocument => ({
      ...d,
      blocks: d.blocks.map((b, i) => (i === 0 ? replaceBlockText(b, text) : b)),
    });
    const first = store.edit(typed(store.get().document, "INT. HOUSE"));
    expect(first.blocks[0].revision).toBe(revised.revisions!.at(-1)!.color);
    expect(store.get().document).toBe(first);
    store.edit(typed(store.get().document, "INT. HOUSE - DAY"));
    expect(store.get().document.blocks[0].text).toBe("INT. HOUSE - DAY");
    store.undo();
    expect(store.get().document).toBe(revised);
    store.redo();
    expect(store.get().document.blocks[0].text).toBe("INT. HOUSE - DAY");
  });

  it("a keystroke's document is the newest at once, told to listeners after the frame and to subscribers once typing pauses, once for several keys", () => {
    const frames: (() => void)[] = [];
    let paused: (() => void) | null = null;
    const store = createProjectStore(startParts(), { later: (tell) => frames.push(tell), pause: (tell) => void (paused = tell) });
    const seen: ScriptDocument[] = [];
    const parts: (readonly PartName[])[] = [];
    store.subscribe("document", () => seen.push(store.get().document));
    store.listen((changed) => parts.push(changed));
    const typed = (text: string) => ({ ...store.get().document, blocks: store.get().document.blocks.map((b, i) => (i === 0 ? replaceBlockText(b, text) : b)) });
    const pauses = () => {
      const tell = paused;
      paused = null;
      tell?.();
    };

    const a = store.edit(typed("I"), true);
    const b = store.edit(typed("IN"), true);
    expect(store.get().document).toBe(b);
    expect(a).not.toBe(b);
    expect([seen, parts]).toEqual([[], []]);
    expect(frames).toHaveLength(1);
    frames[0]();
    expect([seen, parts]).toEqual([[], [["document"]]]);
    pauses();
    expect(seen).toEqual([b]);
    expect(parts).toEqual([["document"]]);

    // a change of another kind tells what the road held back with it
    store.edit(typed("INT"), true);
    store.setOthers({ later: [{ id: "l1", text: "idea", at: "2026-01-01" } as never] });
    expect(parts.at(-1)).toEqual(["later", "document"]);
    expect(seen.at(-1)!.blocks[0].text).toBe("INT");
    frames[1]();
    pauses();
    expect(seen).toHaveLength(2);
    expect(parts).toHaveLength(2);
    // told to listeners after the frame, then with a change: subscribers hear of it with that change
    store.edit(typed("INT"), true);
    frames[2]();
    store.setOthers({ later: [] });
    expect(parts.at(-1)).toEqual(["later"]);
    expect(seen.at(-1)!.blocks[0].text).toBe("INT");
    pauses();
    expect(seen).toHaveLength(3);

    // undo is told at once, with the typing it undoes
    store.edit(typed("INT."), true);
    store.undo();
    expect(seen.at(-1)).toBe(store.get().document);
    expect(store.get().document.blocks[0].text).not.toBe("INT.");
    store.edit(typed("X"), true);
    store.flush();
    expect(seen.at(-1)!.blocks[0].text).toBe("X");
    // the road of every other screen is told at once
    store.edit(typed("Y"));
    expect(seen.at(-1)!.blocks[0].text).toBe("Y");
  });
  it("tells the listeners once typing pauses when no frame came (a hidden page), and not again with the late frame", () => {
    const frames: (() => void)[] = [];
    let paused: (() => void) | null = null;
    const store = createProjectStore(startParts(), { later: (tell) => frames.push(tell), pause: (tell) => void (paused = tell) });
    const parts: (readonly PartName[])[] = [];
    const seen: string[] = [];
    store.listen((changed) => parts.push(changed));
    store.subscribe("document", () => seen.push(store.get().document.blocks[0].text));
    const typed = (text: string) => ({ ...store.get().document, blocks: store.get().document.blocks.map((b, i) => (i === 0 ? replaceBlockText(b, text) : b)) });
    store.edit(typed("E"), true);
    store.edit(typed("EX"), true);
    (paused as (() => void) | null)?.();
    expect(parts).toEqual([["document"]]);
    expect(seen).toEqual(["EX"]);
    frames.forEach((tell) => tell());
    expect(parts).toHaveLength(1);
  });
});
