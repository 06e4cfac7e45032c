// Which project file a document saves to. The name comes from the title; when another document's
// file already has that name, the document takes the first free numbered name ("Untitled 2"), and it
// keeps the name it was given while its title stays the same.
import { backupTime, formerProjectFileName, numberedProjectName, projectFileName } from "./projectFile";

export interface ProjectStore {
  listProjects(): Promise<string[]>;
  loadProject(name: string): Promise<string>;
}

const maxTries = 1_000;

/** The id of the document a project file holds, or null when the file cannot be read. */
async function readOwner(store: ProjectStore, name: string): Promise<string | null> {
  try {
    const value: unknown = JSON.parse(await store.loadProject(name));
    const doc = (value as { document?: { id?: unknown } } | null)?.document;
    return typeof doc?.id === "string" ? doc.id : null;
  } catch {
    return null;
  }
}

/** A document's earlier versions, newest first, each with the project name it is kept under. */
export interface EarlierVersions {
  files: string[];
  owners: Map<string, string>;
}

export function makeProjectNamer(store: ProjectStore) {
  const given = new Map<string, { base: string; name: Promise<string> }>();
  // A project file only ever holds the document that first saved it, so an owner once read stays.
  const owners = new Map<string, string>();
  const ownerOf = async (name: string): Promise<string | null> => {
    const known = owners.get(name);
    if (known !== undefined) return known;
    const owner = await readOwner(store, name);
    if (owner !== null) owners.set(name, owner);
    return owner;
  };

  async function choose(docId: string, base: string): Promise<string> {
    const taken = new Set<string>();
    for (const [id, entry] of given) if (id !== docId) taken.add(await entry.name.catch(() => ""));
    const existing = new Set(await store.listProjects());
    for (let n = 1; n <= maxTries; n++) {
      const name = numberedProjectName(base, n);
      if (taken.has(name)) continue;
      if (!existing.has(name)) return name;
      // A file that cannot be read is never taken over.
      if ((await ownerOf(name)) === docId) return name;
    }
    throw new Error("No free project name is left for this title.");
  }

  function nameFor(docId: string, title: string | undefined): Promise<string> {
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
  }

  /**
   * The project files other than `current` that hold this document under the name its title had
   * while names kept ASCII letters only ("Untitled 2" for a title in Japanese letters).
   */
  async function formerNames(docId: string, title: string | undefined, current: string): Promise<string[]> {
    const base = formerProjectFileName(title);
    if (base === projectFileName(title)) return [];
    const existing = new Set(await store.listProjects());
    const found: string[] = [];
    for (let n = 1; n <= maxTries && existing.size > 0; n++) {
      const name = numberedProjectName(base, n);
      if (!existing.delete(name) || name === current) continue;
      if ((await ownerOf(name)) === docId) found.push(name);
    }
    return found;
  }

  return {
    /** The project name of a document with this id and title. */
    nameFor,
    /** The name already given to a document with this title, if any, without asking the host. */
    known(docId: string, title: string | undefined): Promise<string> | undefined {
      const held = given.get(docId);
      return held && held.base === projectFileName(title) ? held.name : undefined;
    },
    formerNames,
    /**
     * The document's earlier versions: those of its project file and those still kept under the name
     * its title had before names kept every script's letters. Fails when the project file's own
     * cannot be listed; a former name that cannot be listed adds none.
     */
    async versions(docId: string, title: string | undefined, list: (name: string) => Promise<string[]>): Promise<EarlierVersions> {
      const name = await nameFor(docId, title);
      const former = await formerNames(docId, title, name).catch(() => []);
      const lists = await Promise.all([list(name), ...former.map((other) => list(other).catch(() => []))]);
      const owners = new Map<string, string>();
      [name, ...former].forEach((owner, i) => lists[i].forEach((file) => owners.set(file, owner)));
      // Oldest first, as the host lists one project's; a version without a time sorts last, as its name does.
      const time = (file: string) => backupTime(file) ?? Infinity;
      const byTime = (a: string, b: string) => (time(a) === time(b) ? 0 : time(a) < time(b) ? -1 : 1);
      const files = former.length === 0 ? [...lists[0]] : lists.flat().sort(byTime);
      return { files: files.reverse(), owners };
    },
  };
}

export type ProjectNamer = ReturnType<typeof makeProjectNamer>;
