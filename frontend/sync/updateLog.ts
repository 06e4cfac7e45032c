// Where a replica keeps every update it sees, and the in-memory store it uses by default.

export interface UpdateStore {
  append(name: string, update: Uint8Array): Promise<void>;
  load(name: string): Promise<Uint8Array[]>;
}

export class MemoryUpdateLog implements UpdateStore {
  readonly log = new Map<string, Uint8Array[]>();

  append(name: string, update: Uint8Array): Promise<void> {
    const list = this.log.get(name);
    if (list) list.push(update);
    else this.log.set(name, [update]);
    return Promise.resolve();
  }

  load(name: string): Promise<Uint8Array[]> {
    return Promise.resolve([...(this.log.get(name) ?? [])]);
  }
}
