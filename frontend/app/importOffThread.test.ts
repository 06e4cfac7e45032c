import { describe, expect, it } from "vitest";
import { importScript } from "../formats/importScript";
import { importOffThread, offThreadBytes, type ImportPort } from "./importOffThread";
import { openFailureNotice } from "./openFile";

const encode = (text: string) => new TextEncoder().encode(text);
/** A Fountain script of at least `bytes` bytes. */
const fountain = (bytes: number) => encode(`INT. DOCK - NIGHT\n\n${"Fog rolls in over the water.\n\n".repeat(Math.ceil(bytes / 30))}`);

/** A worker stand-in that reads as the real one does, and says what it was asked. */
function fakeWorker(behaviour: "read" | "fail to load" | "hang" = "read") {
  const log = { started: 0, asked: 0, terminated: 0 };
  const start = (): ImportPort => {
    log.started++;
    const port: ImportPort = {
      onmessage: null,
      onerror: null,
      postMessage: (q) => {
        log.asked++;
        if (behaviour === "fail to load") return void setTimeout(() => port.onerror?.(new Event("error")), 0);
        if (behaviour === "hang") return;
        importScript(q.name, q.bytes, { format: q.format }).then(
          (result) => port.onmessage?.({ data: structuredClone({ result }) } as MessageEvent),
          (e: Error) => port.onmessage?.({ data: { error: { name: e.name, message: e.message } } } as MessageEvent),
        );
      },
      terminate: () => void log.terminated++,
    };
    return port;
  };
  return { start, log };
}

describe("reading large files off the page's thread", () => {
  it("reads a large file in the worker and ends the worker", async () => {
    const { start, log } = fakeWorker();
    const result = await importOffThread("dock.fountain", fountain(offThreadBytes), {}, start);
    expect(result.doc.blocks[0]).toMatchObject({ type: "scene_heading", text: "INT. DOCK - NIGHT" });
    expect(log).toEqual({ started: 1, asked: 1, terminated: 1 });
  });

  it.each([
    ["a small file", "dock.fountain", fountain(1000)],
    ["a PDF", "dock.pdf", encode(`%PDF-1.7\n${" ".repeat(offThreadBytes)}`)],
  ])("reads %s in place", async (_, name, bytes) => {
    const { start, log } = fakeWorker();
    await importOffThread(name, bytes, {}, start).catch(() => undefined);
    expect(log.started).toBe(0);
  });

  it("gives the reader's own sentence, shown with the file's name", async () => {
    const { start } = fakeWorker();
    const binary = new Uint8Array(offThreadBytes).fill(1);
    const direct = await importScript("x.txt", binary).catch((e) => openFailureNotice("x.txt", e));
    const viaWorker = await importOffThread("x.txt", binary, {}, start).catch((e) => openFailureNotice("x.txt", e));
    expect(viaWorker).toBe(direct);
    expect(viaWorker).toMatch(/^Could not open x\.txt: /);
  });

  it("reads in place when the worker cannot load", async () => {
    const { start, log } = fakeWorker("fail to load");
    const result = await importOffThread("dock.fountain", fountain(offThreadBytes), {}, start);
    expect(result.doc.blocks[0].text).toBe("INT. DOCK - NIGHT");
    expect(log.terminated).toBe(1);
  });

  it("ends the worker when the reading is cancelled", async () => {
    const { start, log } = fakeWorker("hang");
    const reading = new AbortController();
    const pending = importOffThread("dock.fountain", fountain(offThreadBytes), { signal: reading.signal }, start);
    reading.abort();
    await expect(pending).rejects.toThrow("cancelled");
    expect(log.terminated).toBe(1);
  });
});
