import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeDocument } from "../model";
import { base64ToBytes } from "./base64";
import { makeBackupController, type BackupHost } from "./backupController";
import { backupsKey, loadBackupSettings, type BackupFormat } from "./backupSettings";
import type { BackupFile } from "./native";
import { makeProjectNamer } from "./projectNames";
import { MemoryStorage } from "./testStorage";

const minute = 60_000;
const doc = makeDocument("feature", [], { title: "The Long Night" });

function setUp(stored?: object, host: Partial<BackupHost> = {}, projectName = async () => "The Long Night") {
  const storage = new MemoryStorage();
  if (stored) storage.setItem(backupsKey, JSON.stringify(stored));
  const writes: BackupFile[][] = [];
  let folder: string | null = "/home/writer/Backups";
  const fullHost: BackupHost = {
    folder: async () => folder,
    choose: async () => "/media/stick",
    forget: async () => {
      folder = null;
    },
    write: async (files) => {
      writes.push(files);
      return files.length;
    },
    ...host,
  };
  const builds: BackupFormat[] = [];
  const controller = makeBackupController({
    host: fullHost,
    clock: {
      now: () => Date.now(),
      every: (fn, ms) => {
        const id = setInterval(fn, ms);
        return () => clearInterval(id);
      },
    },
    storage: () => storage,
    snapshot: () => ({ document: doc, projectText: () => '{"app":"quillary"}', projectName }),
    build: (format) => {
      builds.push(format);
      return format === "pdf" ? new Uint8Array([37, 80, 68, 70]) : `${format} text`;
    },
  });
  return { controller, storage, writes, builds, setFolder: (f: string | null) => (folder = f) };
}

const names = (files: BackupFile[]) => files.map((f) => f.name);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 2, 5, 10, 0, 0));
});
afterEach(() => vi.useRealTimers());

describe("loadBackupSettings", () => {
  it.each([
    ["nothing stored", undefined, { on: true, formats: ["pdf", "quillary"], every: 30 }],
    ["every 45 reads as 30", { every: 45, formats: ["fountain", "pdf"] }, { on: true, formats: ["fountain", "pdf"], every: 30 }],
    ["unknown ids dropped, order kept", { formats: ["quillary", "docx", "fdx"], every: 1440 }, { on: true, formats: ["quillary", "fdx"], every: 1440 }],
    ["formats not a list", { formats: "pdf", on: false }, { on: false, formats: ["pdf", "quillary"], every: 30 }],
  ])("%s", (_, stored, expected) => {
    const storage = new MemoryStorage();
    if (stored) storage.setItem(backupsKey, JSON.stringify(stored));
    expect(loadBackupSettings(storage)).toEqual(expected);
  });

  it("unreadable JSON gives the defaults", () => {
    const storage = new MemoryStorage();
    storage.setItem(backupsKey, "{not json");
    expect(loadBackupSettings(storage).formats).toEqual(["pdf", "quillary"]);
  });
});

describe("backing up", () => {
  it("the defaults write the PDF first, then the project, named with the local date", async () => {
    const { controller, writes } = setUp();
    await controller.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(writes).toHaveLength(1);
    expect(names(writes[0])).toEqual(["The Long Night 2026-03-05.pdf", "The Long Night 2026-03-05.quillary"]);
    expect(new TextDecoder().decode(base64ToBytes(writes[0][0].data))).toBe("%PDF");
    expect(new TextDecoder().decode(base64ToBytes(writes[0][1].data))).toBe("quillary text");
    expect(controller.state().settings.last).toBe(Date.now());
  });

  it("each project's copies are named after its own project file, letters of every script kept", async () => {
    // The project files the host holds: another document's untitled project, and a "Night Ferry".
    const files: Record<string, string> = {
      Untitled: JSON.stringify({ app: "quillary", document: { id: "doc_other" } }),
      "Night Ferry": JSON.stringify({ app: "quillary", document: { id: "doc_ferry" } }),
    };
    const namer = makeProjectNamer({
      listProjects: async () => Object.keys(files),
      loadProject: async (name) => files[name] ?? Promise.reject("Project not found"),
    });
    const named: string[] = [];
    for (const title of ["", "\u6771\u4eac\u306e\u671d", "\u0417\u0438\u043c\u043d\u0438\u0439 \u0434\u0435\u043d\u044c", "\u05e9\u05dc\u05d5\u05dd", "Night: Ferry"]) {
      const { controller, writes } = setUp({ formats: ["quillary"] }, {}, () => namer.nameFor(`doc ${title}`, title));
      await controller.start();
      await vi.advanceTimersByTimeAsync(0);
      named.push(...names(writes[0]));
      controller.stop();
    }
    expect(named).toEqual([
      "Untitled 2 2026-03-05.quillary",
      "\u6771\u4eac\u306e\u671d 2026-03-05.quillary",
      "\u0417\u0438\u043c\u043d\u0438\u0439 \u0434\u0435\u043d\u044c 2026-03-05.quillary",
      "\u05e9\u05dc\u05d5\u05dd 2026-03-05.quillary",
      "Night Ferry 2 2026-03-05.quillary",
    ]);
  });

  it("a project name the host cannot give fails the backup and writes nothing", async () => {
    const { controller, writes } = setUp(undefined, {}, () => Promise.reject("Could not list projects"));
    await controller.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(writes).toHaveLength(0);
    expect(controller.state().settings.lastError).toBe("Could not list projects");
  });

  it("ticking Fountain after the defaults appends it", async () => {
    const { controller, storage } = setUp();
    controller.change({ formats: [...controller.state().settings.formats, "fountain"] });
    expect(loadBackupSettings(storage).formats).toEqual(["pdf", "quillary", "fountain"]);
  });

  it("with nothing changed since the last backup, nothing is written however long", async () => {
    const { controller, writes } = setUp();
    await controller.start();
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(3 * 24 * 60 * minute);
    expect(writes).toHaveLength(1);
  });

  it("a change 5 minutes after a backup goes at the first check 30 minutes after it", async () => {
    const { controller, writes } = setUp();
    await controller.start();
    await vi.advanceTimersByTimeAsync(0);
    const first = Date.now();
    await vi.advanceTimersByTimeAsync(5 * minute);
    controller.noteChange();
    await vi.advanceTimersByTimeAsync(24 * minute);
    expect(writes).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1 * minute);
    expect(writes).toHaveLength(2);
    expect(controller.state().settings.last).toBe(first + 30 * minute);
  });

  it("a new folder backs up at once, even right after a backup", async () => {
    const { controller, writes } = setUp();
    await controller.start();
    await vi.advanceTimersByTimeAsync(0);
    await controller.chooseFolder();
    await vi.advanceTimersByTimeAsync(0);
    expect(writes).toHaveLength(2);
    expect(controller.state().folder).toBe("/media/stick");
  });

  it("a change made while a backup writes is backed up next", async () => {
    let release!: () => void;
    const writes: number[] = [];
    const { controller } = setUp(undefined, {
      write: (files) => {
        writes.push(files.length);
        return writes.length === 1 ? new Promise<void>((r) => (release = r)) : Promise.resolve();
      },
    });
    await controller.start();
    await vi.advanceTimersByTimeAsync(0);
    controller.noteChange();
    release();
    await vi.advanceTimersByTimeAsync(30 * minute);
    expect(writes).toHaveLength(2);
  });

  it("a tick while a backup is busy writes nothing more", async () => {
    let release!: () => void;
    let calls = 0;
    const { controller } = setUp({ every: 10, last: 0 }, {
      write: () => {
        calls += 1;
        return new Promise<void>((r) => (release = r));
      },
    });
    await controller.start();
    controller.noteChange();
    await vi.advanceTimersByTimeAsync(20 * minute);
    await controller.backUpNow();
    expect(calls).toBe(1);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(controller.state().busy).toBe(false);
  });

  it("a failure keeps the host's sentence, asks for the folder again and stops when it is gone", async () => {
    let writes = 0;
    const { controller, setFolder } = setUp(undefined, {
      write: async () => {
        writes += 1;
        setFolder(null);
        throw "The backup folder isn't there any more.";
      },
    });
    await controller.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(controller.state().settings.lastError).toBe("The backup folder isn't there any more.");
    expect(controller.state().folder).toBeNull();
    await vi.advanceTimersByTimeAsync(60 * minute);
    expect(writes).toBe(1);
  });

  it("a failure that is not text reads as the general sentence, and the next check tries again", async () => {
    let writes = 0;
    const { controller } = setUp(undefined, {
      write: async () => {
        writes += 1;
        if (writes === 1) throw new Error("boom");
      },
    });
    await controller.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(controller.state().settings.lastError).toBe("The backup didn't go through.");
    await vi.advanceTimersByTimeAsync(minute);
    expect(writes).toBe(2);
    expect(controller.state().settings.lastError).toBeUndefined();
  });

  it("no format chosen, off, or no folder: nothing is written", async () => {
    for (const stored of [{ formats: [] }, { on: false }]) {
      const { controller, writes } = setUp(stored);
      await controller.start();
      await vi.advanceTimersByTimeAsync(60 * minute);
      expect(writes).toHaveLength(0);
    }
    const { controller, writes, setFolder } = setUp();
    setFolder(null);
    await controller.start();
    await vi.advanceTimersByTimeAsync(60 * minute);
    expect(writes).toHaveLength(0);
  });
});

describe("the folder", () => {
  it.each([
    ["choosing", "That folder can't be used"],
    ["choosing", "Could not save the setting"],
    ["forgetting", "Could not save the setting"],
    ["forgetting", "No settings folder"],
  ])("a failure %s it shows the host's sentence and keeps the folder the host holds", async (what, sentence) => {
    const fail = async () => {
      throw sentence;
    };
    const { controller, writes } = setUp(undefined, what === "choosing" ? { choose: fail } : { forget: fail });
    await controller.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(writes).toHaveLength(1);
    await (what === "choosing" ? controller.chooseFolder() : controller.forgetFolder());
    expect(controller.state().folderError).toBe(sentence);
    expect(controller.state().folder).toBe("/home/writer/Backups");
    // The folder is still in use, so the timer still backs up what changes.
    controller.noteChange();
    await vi.advanceTimersByTimeAsync(30 * minute);
    expect(writes).toHaveLength(2);
    expect(controller.state().folderError).toBeNull();
  });

  it("a failure that is not text reads as the general sentence; the next change that works clears it", async () => {
    let calls = 0;
    const { controller } = setUp(undefined, {
      forget: async () => {
        calls += 1;
        if (calls === 1) throw new Error("boom");
      },
    });
    await controller.start();
    await vi.advanceTimersByTimeAsync(0);
    await controller.forgetFolder();
    expect(controller.state().folderError).toBe("The backup folder couldn't be changed.");
    await controller.forgetFolder();
    expect(controller.state().folderError).toBeNull();
    expect(controller.state().folder).toBeNull();
  });
});
