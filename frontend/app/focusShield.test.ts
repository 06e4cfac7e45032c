import { describe, expect, it } from "vitest";
import { FocusShield, type ShieldEnv } from "./focusShield";

function fakeEnv(native: boolean) {
  const calls: boolean[] = [];
  let screen = false;
  let pending: (() => void)[] = [];
  const env: ShieldEnv = {
    native,
    // Each call settles only when the test lets it, and sets the state only when it differs.
    setFullscreen: (on) =>
      new Promise<void>((done) =>
        pending.push(() => {
          if (screen !== on) calls.push(on);
          screen = on;
          done();
        }),
      ),
    onFullscreenLeft: () => () => {},
  };
  const flush = async (shield: FocusShield) => {
    for (let i = 0; i < 10; i++) {
      const now = pending;
      pending = [];
      now.forEach((run) => run());
      await Promise.resolve();
    }
    await shield.settled();
  };
  return { env, calls, flush, screen: () => screen };
}

describe("the focus shield", () => {
  it("turns full screen on and off in order, also when toggled faster than the window answers", async () => {
    const { env, calls, flush, screen } = fakeEnv(true);
    const shield = new FocusShield(env, () => {});
    shield.want(true);
    shield.want(false);
    shield.want(true);
    shield.want(true);
    await flush(shield);
    expect(calls).toEqual([true, false, true]);
    expect(screen()).toBe(true);
    shield.want(false);
    await flush(shield);
    expect(screen()).toBe(false);
    expect(shield.raised).toBe(false);
  });

  it("ends focus mode when a browser leaves full screen by itself, only while the flag is set", () => {
    let ended = 0;
    const browser = new FocusShield(fakeEnv(false).env, () => ended++);
    browser.left();
    expect(ended).toBe(0);
    browser.want(true);
    browser.left();
    expect([ended, browser.raised]).toEqual([1, false]);
    browser.left();
    expect(ended).toBe(1);
    // Inside the app the window's own state never ends focus mode.
    const app = new FocusShield(fakeEnv(true).env, () => ended++);
    app.want(true);
    app.left();
    expect([ended, app.raised]).toEqual([1, true]);
  });
});
