// Which project file a document saves to. The name comes from the title; when another document's
// file already has that name, the document takes the first free numbered name ("Untitled 2"), and it
// keeps the name it was given while its title stays the same.
import { numberedProjectName, projectFileName } from "./projectFile";

export interface ProjectStore {
  listProjects(): Promise<string[]>;
  loadProject(name: string): Promise<string>;
}

const maxTries = 1_000;

/** The id of the document a project file holds, or null when the file cannot be read. */
async function ownerOf(store: ProjectStore, name: string): Promise<string | null> {
  try {
    const value: unknown = JSON.parse(await store.loadProject(name));
    const doc = (value as { document?: { id?: unknown } } | null)?.document;
    return typeof doc?.id === "string" ? doc.id : null;
  } catch {
    return null;
  }
}

export function makeProjectNamer(store: ProjectStore) {
  const given = new Map<string, { base: string; name: Promise<string> }>();

  async function choose(docId: string, base: string): Promise<string> {
    const taken = new Set<string>();
    for (const [id, entry] of given) if (id !== docId) taken.add(await entry.name.catch(() => ""));
    const existing = new Set(await store.listProjects());
    for (let n = 1; n <= maxTries; n++) {
      const name = numberedProjectName(base, n);
      if (taken.has(name)) continue;
      if (!existing.has(name)) return name;
      // A file that cannot be read is never taken over.
      if ((await ownerOf(store, name)) === docId) return name;
    }
    throw new Error("No free project name is left for this title.");
  }

  return {
    /** The project name of a document with this id and title. */
    nameFor(docId: string, title: string | undefined): Promise<string> {
      const base = projectFileName(title);
      const held = given.get(docId);
      if (held && held.base === base) return held.name;
      const name = choose(docId, base);
      given.set(docId, { base, name });
      // A failed choice is made again next time.
      name.catch(() => {
        if (given.get(docId)?.name === name) given.delete(docId);
      });
      return name;
    },
    /** The name already given to a document with this title, if any, without asking the host. */
    known(docId: string, title: string | undefined): Promise<string> | undefined {
      const held = given.get(docId);
      return held && held.base === projectFileName(title) ? held.name : undefined;
    },
  };
}

export type ProjectNamer = ReturnType<typeof makeProjectNamer>;
