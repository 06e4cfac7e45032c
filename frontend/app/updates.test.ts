import { afterEach, describe, expect, it, vi } from "vitest";
import { feedbackConfigured } from "./feedback";
import { builtInReleaseNotes, releaseNotes, releaseNotesText, resetWhatsNewDecision, shouldShowWhatsNew, whatsNewSeenKey } from "./releaseNotes";
import { checkForUpdates, runUpdateCheck, updateCheckDue, updateOutcome, updatesLastKey, type UpdaterApi } from "./updates";
import { MemoryStorage } from "./testStorage";

function fakeUpdater(answers: Record<string, unknown | ((args?: unknown) => unknown)>) {
  const storage = new MemoryStorage();
  const calls: string[] = [];
  const api: UpdaterApi = {
    native: () => true,
    storage: () => storage,
    now: () => 1_000_000,
    call: async (cmd, args) => {
      calls.push(cmd);
      const a = answers[cmd];
      const value = typeof a === "function" ? (a as (args?: unknown) => unknown)(args) : a;
      if (value instanceof Error) throw value.message;
      return value ?? null;
    },
  };
  return { api, storage, calls };
}

afterEach(() => {
  vi.useRealTimers();
  resetWhatsNewDecision();
});

describe("runUpdateCheck", () => {
  it("no update: current, with the shell's version, and the moment stored", async () => {
    const { api, storage } = fakeUpdater({ "plugin:app|version": "0.2.1" });
    expect(await runUpdateCheck(api)).toEqual({ state: "current", version: "0.2.1" });
    expect(storage.getItem(updatesLastKey)).toBe("1000000");
  });

  it("an update: installed, then ready with its notes cut to 600 and a restart", async () => {
    const { api, calls } = fakeUpdater({ "plugin:updater|check": { version: "0.2.2", notes: "x".repeat(900) } });
    const check = await runUpdateCheck(api);
    expect(check.state).toBe("ready");
    if (check.state !== "ready") return;
    expect([check.version, check.notes.length]).toEqual(["0.2.2", 600]);
    await check.restart();
    expect(calls).toEqual(["plugin:updater|check", "plugin:updater|download_and_install", "plugin:process|restart"]);
  });

  it.each([
    ["the updater is not allowed for this copy", "off", true],
    ["plugin updater not found", "off", false],
    ["The update server answered 404", "failed", false],
    ["The update's signature doesn't match the key this copy trusts", "failed", true],
  ])("a check failing with %j reads as %s", async (message, state, answered) => {
    const fail = new Error(message);
    const { api, storage } = fakeUpdater(
      answered ? { "plugin:updater|check": { version: "0.2.2" }, "plugin:updater|download_and_install": fail } : { "plugin:updater|check": fail },
    );
    const check = await runUpdateCheck(api);
    expect(check.state).toBe(state);
    // The moment is stored only once the service answered the check.
    expect(storage.getItem(updatesLastKey) !== null).toBe(answered);
  });

  it("a long message is cut to 200, and outside the app a check is off", async () => {
    const { api } = fakeUpdater({ "plugin:updater|check": new Error("e".repeat(300)) });
    const check = await runUpdateCheck(api);
    expect(check.state === "failed" && check.message.length).toBe(200);
    expect(await runUpdateCheck({ ...api, native: () => false })).toEqual({ state: "off" });
  });

  it("the 30 s limit covers the check, and callers during a check share it", async () => {
    vi.useFakeTimers();
    const { api, calls, storage } = fakeUpdater({ "plugin:updater|check": () => new Promise(() => {}) });
    const first = checkForUpdates(api);
    const second = checkForUpdates(api);
    expect(second).toBe(first);
    await vi.advanceTimersByTimeAsync(30_000);
    expect((await first).state).toBe("failed");
    expect(calls).toEqual(["plugin:updater|check"]);
    expect(storage.getItem(updatesLastKey)).toBeNull();
    expect(checkForUpdates(api)).not.toBe(first);
  });
});

describe("updateCheckDue and telling", () => {
  const hour = 3_600_000;
  it.each([
    ["19 hours ago", String(100 * hour - 19 * hour), false],
    ["21 hours ago", String(100 * hour - 21 * hour), true],
    ["nothing stored", null, true],
    ["not a number", "soon", true],
  ])("last check %s: due %s", (_, stored, due) => {
    const storage = new MemoryStorage();
    if (stored !== null) storage.setItem(updatesLastKey, stored);
    expect(updateCheckDue(100 * hour, () => storage)).toBe(due);
  });

  it("a silent check tells only an installed update", () => {
    expect(updateOutcome({ state: "current", version: "0.2.1" }, false)).toBeNull();
    expect(updateOutcome({ state: "off" }, false)).toBeNull();
    expect(updateOutcome({ state: "off" }, true)?.text).toBe(
      "This copy of Framewick Studio doesn't update itself. New versions come from the download page.",
    );
    expect(updateOutcome({ state: "failed", message: "The update server answered 404" }, true)?.text).toBe(
      "Couldn't check for updates just now (The update server answered 404). Your work is fine; try again later.",
    );
    expect(updateOutcome({ state: "ready", version: "0.2.2", notes: "", restart: async () => {} }, false)?.text).toBe(
      "Framewick Studio 0.2.2 is installed. It starts next time you open the app.",
    );
  });
});

describe("release notes", () => {
  it.each([
    ["the built-in notes", undefined, [["0.2.1", 5], ["0.2.0", 7]]],
    ["a newest section without items is skipped", "# Notes\n\n## 0.3.0\nSoon.\n\n## 0.2.1\n- One\n", [["0.2.1", 1]]],
    ["markers, spaces and empty items", "intro\n## 1.0 \n  * Star\n-Dash without space\n- \n-   Trimmed  \n", [["1.0", 2]]],
  ])("%s", (_, text, expected) => {
    expect(releaseNotes(text).map((s) => [s.version, s.items.length])).toEqual(expected);
  });

  it.each<[string, boolean, RegExp, RegExp]>([
    ["a copy that sends them offers to send", true, /offers to send the technical details/, /sends no/],
    ["a copy without a feedback address says it sends none", false, /sends no feedback, so Send Feedback… in the Help menu stays off[\s\S]*sends no crash reports/, /reaches us|offers to send/],
  ])("of feedback and crash reports, %s", (_, sends, says, never) => {
    const text = releaseNotesText(sends);
    expect(releaseNotes(text).map((s) => [s.version, s.items.length])).toEqual([["0.2.1", 5], ["0.2.0", 7]]);
    expect(text).toMatch(says);
    expect(text).not.toMatch(never);
  });

  it("the notes built in follow this copy's feedback address", () => {
    expect(feedbackConfigured()).toBe(false);
    expect(builtInReleaseNotes).toBe(releaseNotesText(false));
  });

  it("What's new: not on the very first start, once after an update, then not again", () => {
    const storage = new MemoryStorage();
    const start = (version: string) => {
      resetWhatsNewDecision();
      const first = shouldShowWhatsNew(() => storage, version);
      expect(shouldShowWhatsNew(() => storage, version)).toBe(first);
      return first;
    };
    expect(start("0.2.0")).toBe(false);
    expect(storage.getItem(whatsNewSeenKey)).toBe("0.2.0");
    expect(start("0.2.1")).toBe(true);
    expect(start("0.2.1")).toBe(false);
    // A version the notes don't know is stored without opening the panel.
    expect(start("0.9.9")).toBe(false);
  });
});
