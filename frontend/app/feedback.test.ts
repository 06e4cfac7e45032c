import { describe, expect, it, vi } from "vitest";
import { captureCrashes, crashKey, loadCrashRecord, scrubCrashText, type CrashTarget } from "./crashReports";
import {
  canSendChecklist,
  checklistText,
  feedbackConfigured,
  feedbackFailure,
  feedbackText,
  installId,
  installKey,
  notSetUp,
  platformName,
  submitFeedback,
  type FeedbackRecord,
} from "./feedback";
import { MemoryStorage } from "./testStorage";

describe("scrubCrashText", () => {
  it.each([
    ["a quoted line of dialogue", `TypeError: can't read "I never left the bayou, Lena." at line 3`, "TypeError: can't read “…” at line 3"],
    ["a path in the home folder", "ENOENT: /home/anna/Scripts/Night.quillary missing", "ENOENT: .../Night.quillary missing"],
    ["a home path with ~", "open ~/Documents/draft.fdx failed", "open .../draft.fdx failed"],
    ["a share link keeps no fragment or query", "at https://read.example.com/s/night?x=1#k=abc (x)", "at .../night (x)"],
    [
      "a 43-character token",
      "token Zm9vYmFyYmF6cXV4MTIzNDU2Nzg5MGFiY2RlZmdoaWo rejected",
      "token … rejected",
    ],
    ["a stack line", "at render (http://127.0.0.1:5173/assets/index-4f2a.js:10:5)", "at render (.../index-4f2a.js:10:5)"],
    ["a long name without digits stays", "at ReallyLongComponentNameWithoutAnyDigitsInIt", "at ReallyLongComponentNameWithoutAnyDigitsInIt"],
  ])("%s", (_, text, expected) => {
    expect(scrubCrashText(text)).toBe(expected);
  });

  it("is cut to 3,000 characters", () => {
    expect(scrubCrashText("x ".repeat(2000)).length).toBe(3000);
  });
});

function fakeWindow() {
  const handlers = new Map<string, (e: Event) => void>();
  const target: CrashTarget = {
    addEventListener: (t, fn) => handlers.set(t, fn),
    removeEventListener: (t) => handlers.delete(t),
  };
  const error = (message: string) => handlers.get("error")?.({ message, error: new Error(message) } as unknown as Event);
  const reject = (reason: unknown) => handlers.get("unhandledrejection")?.({ reason } as unknown as Event);
  return { target, error, reject, handlers };
}

describe("captureCrashes", () => {
  it("errors 3 s apart store one record, 6 s apart two; the stored text is scrubbed", () => {
    const storage = new MemoryStorage();
    let now = 1_000_000;
    const w = fakeWindow();
    const onCrash = vi.fn();
    const stop = captureCrashes(onCrash, { storage: () => storage, now: () => now, target: w.target });
    w.error('first "a line of the script"');
    now += 3_000;
    w.error("second");
    expect(onCrash).toHaveBeenCalledTimes(1);
    expect(loadCrashRecord(storage)?.text).toMatch(/^first “…”\n/);
    now += 3_000;
    w.reject("third at /home/anna/secret/plan.txt");
    expect(onCrash).toHaveBeenCalledTimes(2);
    expect(loadCrashRecord(storage)?.text).toBe("third at .../plan.txt\n");
    expect(loadCrashRecord(storage)?.at).toBe(new Date(now).toISOString());
    stop();
    expect(w.handlers.size).toBe(0);
    storage.setItem(crashKey, "null");
    expect(loadCrashRecord(storage)).toBeNull();
  });
});

describe("feedback", () => {
  it.each([
    ["https://happy-otter-123.convex.cloud", false, true],
    ["https://Happy.convex.cloud", false, false],
    ["https://a.b.convex.cloud", false, false],
    ["http://happy.convex.cloud", false, false],
    ["https://cloud.framewick.example", false, false],
    ["", false, false],
    ["http://127.0.0.1:3210", false, false],
    ["http://127.0.0.1:3210", true, true],
  ])("%j configured (loopback %s): %s", (address, loopback, configured) => {
    expect(feedbackConfigured(address, loopback)).toBe(configured);
  });

  it("the install id: a stored 12-character id is replaced by 36 hex digits, then kept", () => {
    const storage = new MemoryStorage();
    storage.setItem(installKey, "abcdefghijkl");
    const id = installId(storage);
    expect(id).toMatch(/^[0-9a-f]{36}$/);
    expect(installId(storage)).toBe(id);
  });

  it("platforms from the user agent", () => {
    expect(platformName("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)")).toBe("Linux");
    expect(platformName("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)")).toBe("macOS");
    expect(platformName("Mozilla/5.0 (Windows NT 10.0; Win64; x64)")).toBe("Windows");
    expect(platformName("curl")).toBe("other");
  });

  it("the record: contact only when given, and nothing sent when not set up", async () => {
    const sent: FeedbackRecord[] = [];
    const ctx = { address: "http://127.0.0.1:1", configured: true, storage: () => new MemoryStorage(), send: async (_: string, r: FeedbackRecord) => sent.push(r) };
    await submitFeedback(ctx, "feedback", "Hi");
    await submitFeedback(ctx, "crash", "boom", "me@example.com");
    expect(Object.keys(sent[0])).toEqual(["kind", "text", "version", "platform", "install"]);
    expect(sent[1]).toMatchObject({ kind: "crash", text: "boom", version: "0.2.1", contact: "me@example.com" });
    await expect(submitFeedback({ ...ctx, configured: false }, "feedback", "Hi")).rejects.toThrow(notSetUp);
    expect(sent).toHaveLength(2);
  });

  it("texts: steps, failures and the checklist", () => {
    expect(feedbackText("  It froze. ", "  ")).toBe("It froze.");
    expect(feedbackText("It froze.", " 1. Typed\n2. Waited ")).toBe("It froze.\n\nSteps:\n1. Typed\n2. Waited");
    expect(feedbackFailure("rate_limited: slow down")).toBe("That's a lot for one day. Try again tomorrow.");
    expect(feedbackFailure(new Error("offline"))).toBe("Couldn't send just now. Check the connection and try again.");
    expect(canSendChecklist({ write: { done: true, note: "" } })).toBe(true);
    expect(canSendChecklist({ tab: { done: false, note: "odd" } })).toBe(true);
    expect(canSendChecklist({ tab: { done: false, note: "  " } })).toBe(false);
    const text = checklistText({ write: { done: true, note: " smooth " } });
    expect(text.split("\n").slice(0, 3)).toEqual(["Tester checklist", "[x] Write a scene: smooth", "[ ] Tab through the elements"]);
    expect(text).toContain("[ ] Pair a phone (optional)");
  });
});
