import { describe, expect, it } from "vitest";
import { makeProjectNamer, type ProjectStore } from "./projectNames";

function store(files: Record<string, string>): ProjectStore & { loads: string[] } {
  const loads: string[] = [];
  return {
    loads,
    listProjects: async () => Object.keys(files).sort(),
    loadProject: async (name) => {
      loads.push(name);
      if (!(name in files)) throw "Project not found";
      return files[name];
    },
  };
}
const fileOf = (id: string) => JSON.stringify({ app: "quillary", version: 1, document: { id } });

describe("project names kept apart", () => {
  it.each([
    ["no file of that name", {}, "Untitled"],
    ["the file is this document's", { Untitled: fileOf("doc_a") }, "Untitled"],
    ["another document has it", { Untitled: fileOf("doc_b") }, "Untitled 2"],
    ["two others have the first names", { Untitled: fileOf("doc_b"), "Untitled 2": fileOf("doc_c") }, "Untitled 3"],
    ["this document has the second name", { Untitled: fileOf("doc_b"), "Untitled 2": fileOf("doc_a") }, "Untitled 2"],
    ["the file cannot be read", { Untitled: "not json" }, "Untitled 2"],
  ])("%s", async (_name, files, expected) => {
    expect(await makeProjectNamer(store(files)).nameFor("doc_a", "")).toBe(expected);
  });

  it("keeps a document's name while its title stays, and chooses anew when it changes", async () => {
    const s = store({ Untitled: fileOf("doc_b") });
    const namer = makeProjectNamer(s);
    expect(await namer.nameFor("doc_a", "!!")).toBe("Untitled 2");
    expect(await namer.nameFor("doc_a", "")).toBe("Untitled 2");
    expect(s.loads).toEqual(["Untitled"]);
    expect(await namer.nameFor("doc_a", "Home")).toBe("Home");
  });

  it("never gives one name to two documents of one session, saved or not", async () => {
    const namer = makeProjectNamer(store({}));
    expect(await namer.nameFor("doc_a", "")).toBe("Untitled");
    expect(await namer.nameFor("doc_b", "")).toBe("Untitled 2");
  });

  it("fails when the host cannot list, and asks again next time", async () => {
    let broken = true;
    const namer = makeProjectNamer({
      listProjects: async () => {
        if (broken) throw "Couldn't read the projects folder";
        return [];
      },
      loadProject: async () => "",
    });
    await expect(namer.nameFor("doc_a", "Home")).rejects.toBe("Couldn't read the projects folder");
    broken = false;
    expect(await namer.nameFor("doc_a", "Home")).toBe("Home");
  });
});

describe("earlier versions under the name a title had in ASCII letters only", () => {
  const tokyo = "\u6771\u4eac\u306e\u671d";
  const versionsOf: Record<string, string[]> = {
    Untitled: ["Untitled.001700000000000.quillary"],
    "Untitled 2": ["Untitled 2.001700000100000.quillary", "Untitled 2.001700000300000.quillary", "Untitled 2.word.quillary"],
    [tokyo]: [`${tokyo}.001700000200000.quillary`],
    "Tokyo 2": ["Tokyo 2.001700000000000.quillary"],
  };
  const list = async (name: string) => versionsOf[name] ?? [];

  it.each([
    ["a title in Japanese letters: its own and its former file's, newest first", "doc_a", tokyo, [
      "Untitled 2.word.quillary",
      "Untitled 2.001700000300000.quillary",
      `${tokyo}.001700000200000.quillary`,
      "Untitled 2.001700000100000.quillary",
    ]],
    ["another document's former file is not looked at", "doc_c", tokyo, [`${tokyo}.001700000200000.quillary`]],
    ["a title in ASCII letters has only its own", "doc_a", "Tokyo", []],
    ["letters of both kinds: the ASCII ones were its name", "doc_d", `Tokyo ${tokyo}`, ["Tokyo 2.001700000000000.quillary"]],
  ])("%s", async (_case, docId, title, expected) => {
    const files = {
      Untitled: fileOf("doc_b"),
      "Untitled 2": fileOf("doc_a"),
      [tokyo]: fileOf(docId),
      Tokyo: fileOf("doc_b"),
      "Tokyo 2": fileOf("doc_d"),
      [`Tokyo ${tokyo}`]: fileOf(docId),
    };
    const found = await makeProjectNamer(store(files)).versions(docId, title, list);
    expect(found.files).toEqual(expected);
    for (const file of found.files) expect(found.owners.get(file)).toBe(file.slice(0, file.indexOf(".")));
  });

  it("reads each former file once, and a former list that fails adds nothing", async () => {
    const s = store({ Untitled: fileOf("doc_b"), "Untitled 2": fileOf("doc_a") });
    const namer = makeProjectNamer(s);
    const failing = async (name: string) => (name === tokyo ? [] : Promise.reject("Could not list"));
    expect((await namer.versions("doc_a", tokyo, failing)).files).toEqual([]);
    expect((await namer.versions("doc_a", tokyo, list)).files).toHaveLength(4);
    expect(s.loads.filter((name) => name === "Untitled 2")).toEqual(["Untitled 2"]);
  });

  it("the project file's own list failing fails the whole", async () => {
    const namer = makeProjectNamer(store({ "Untitled 2": fileOf("doc_a") }));
    await expect(namer.versions("doc_a", tokyo, async (name) => (name === tokyo ? Promise.reject("Could not list") : list(name)))).rejects.toBe("Could not list");
  });
});
