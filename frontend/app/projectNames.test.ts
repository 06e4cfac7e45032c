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
