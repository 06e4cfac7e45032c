// The script's commands reached through the menu model, on the real project store.
import { describe, expect, it } from "vitest";
import { appMenus, type MenuState } from "../app/appMenus";
import { menuActions } from "../app/menus";
import { createProjectStore } from "../app/projectStore";
import { emptyBudget } from "../production/budget";
import { emptyProduction } from "../production/production";
import { makeBlock, makeDocument, type Block, type ScriptDocument } from "../model";
import { scriptCommands } from "./scriptCommands";

const state = (doc: ScriptDocument): MenuState =>
  ({
    native: true,
    format: doc.format,
    place: "script",
    offered: ["script"],
    revision: doc.revisions?.at(-1),
    hasRevisionMarks: false,
    pagesLocked: doc.pageLock !== undefined,
    versions: [],
    versionLabel: (f: string) => f,
    hasCue: true,
    caretInScene: true,
    issueCount: 0,
    productionEmpty: true,
    backupFolderSet: true,
    backupRunning: false,
    feedbackConfigured: true,
    spellingWhileTyping: true,
    tableReadOpen: false,
    theme: "auto",
    zoom: 1,
    focus: false,
    typewriter: false,
    showNavigator: true,
    showChecks: false,
    quietChecks: true,
    sprintMinutes: 25,
  }) as MenuState;

function project(blocks: Block[]) {
  const doc = { ...makeDocument("feature"), blocks };
  const store = createProjectStore(
    { document: doc, production: emptyProduction(), budget: emptyBudget(), previs: { media: [], frames: [] }, later: [] } as never,
    { later: (tell) => tell(), pause: (tell) => tell() },
  );
  const notices: (string | null)[] = [];
  const handlers = scriptCommands({
    store,
    place: () => "script",
    setPlace: () => {},
    setNotice: (text) => void notices.push(text),
    setToast: () => {},
    edit: (next) => void store.edit(next),
    caretScene: () => blocks.find((b) => b.type === "scene_heading")?.id ?? null,
  });
  const run = (id: string) => {
    const entry = menuActions(appMenus(state(store.get().document), handlers)).get(id);
    if (!entry?.run) throw new Error(`no command ${id}`);
    entry.run();
  };
  const numbers = () => store.get().document.blocks.filter((b) => b.type === "scene_heading").map((b) => b.sceneNumber);
  return { store, run, numbers, notices, handlers };
}

const heading = (id: string, sceneNumber?: string): Block => ({ ...makeBlock("scene_heading", `INT. ROOM ${id} - DAY`), id, ...(sceneNumber ? { sceneNumber } : {}) });
const action = (id: string): Block => ({ ...makeBlock("action", "Someone waits."), id });

describe("the script's commands through the menus", () => {
  it("locks keeping the numbers there are, numbers a new scene when renumbering, and unlocks", () => {
    const p = project([heading("a", "12"), action("x"), heading("b", "12A"), action("y"), heading("c")]);
    p.run("Revisions/Lock Pages and Scene Numbers");
    expect(p.numbers()).toEqual(["12", "12A", "12B"]);
    expect(p.store.get().document.pageLock).toBeDefined();
    // a scene written after the lock gets a number that fits between its neighbours
    const doc = p.store.get().document;
    p.store.commit({ ...doc, blocks: [...doc.blocks.slice(0, 2), heading("n"), action("z"), ...doc.blocks.slice(2)] });
    p.run("Script/Scene Numbers/Renumber, Keeping Locked Numbers");
    expect(p.numbers()).toEqual(["12", "12C", "12A", "12B"]);
    p.run("Revisions/Unlock Pages");
    expect(p.store.get().document.pageLock).toBeUndefined();
  });

  it("numbers from 1 when no heading has a number, and Number Scenes renumbers plainly", () => {
    const p = project([heading("a"), action("x"), heading("b")]);
    p.run("Revisions/Lock Pages and Scene Numbers");
    expect(p.numbers()).toEqual(["1", "2"]);
    const q = project([heading("a", "12"), heading("b", "12A")]);
    q.run("Script/Scene Numbers/Number Scenes");
    expect(q.numbers()).toEqual(["1", "2"]);
  });

  it("omits the current scene, and refuses the 65th revision with its sentence", () => {
    const p = project([heading("a", "1"), action("x"), heading("b", "2")]);
    p.run("Script/Scene Numbers/Omit Current Scene");
    expect(p.store.get().document.blocks.find((b) => b.id === "a")?.omitted).toBe(true);
    for (let i = 0; i < 64; i++) p.run(`Revisions/${menuActionLabel(p)}`);
    expect(p.store.get().document.revisions).toHaveLength(64);
    expect(p.notices).toEqual([]);
    p.run(`Revisions/${menuActionLabel(p)}`);
    expect(p.store.get().document.revisions).toHaveLength(64);
    expect(p.notices).toEqual(["A script can hold at most 64 revisions."]);
  });
});

/** The label of the "Start … Revision" row as the menu shows it now. */
function menuActionLabel(p: ReturnType<typeof project>): string {
  const ids = [...menuActions(appMenus(state(p.store.get().document), p.handlers)).keys()];
  const id = ids.find((k) => /^Revisions\/Start .* Revision$/.test(k));
  if (!id) throw new Error("no revision row");
  return id.slice("Revisions/".length);
}
