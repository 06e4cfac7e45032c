// The distraction shield: focus mode with the shield on takes the whole screen, and gives it back
// when either goes off. In a plain browser, leaving full screen by itself (Escape) ends focus mode.
import { useEffect, useRef } from "react";
import { isNativeApp, setFullscreen } from "./native";

export interface ShieldEnv {
  native: boolean;
  setFullscreen(on: boolean): Promise<void>;
  /** Calls back when the page leaves full screen by itself; answers the unsubscribe. */
  onFullscreenLeft(left: () => void): () => void;
}

function browserFullscreenLeft(left: () => void): () => void {
  if (typeof document === "undefined") return () => {};
  const onChange = () => {
    if (!document.fullscreenElement) left();
  };
  document.addEventListener("fullscreenchange", onChange);
  return () => document.removeEventListener("fullscreenchange", onChange);
}

export const shieldEnv = (): ShieldEnv => ({ native: isNativeApp(), setFullscreen, onFullscreenLeft: browserFullscreenLeft });

/**
 * The shield flag (whether focus mode turned full screen on) and the calls it makes. Calls go out
 * one at a time, in order, so a quick on-then-off never leaves the window stuck in full screen.
 */
export class FocusShield {
  private flag = false;
  private queue: Promise<void> = Promise.resolve();

  constructor(private readonly env: ShieldEnv, private readonly endFocus: () => void) {}

  get raised(): boolean {
    return this.flag;
  }

  /** Focus mode and the shield preference, both on or not. */
  want(on: boolean): void {
    if (on === this.flag) return;
    this.flag = on;
    this.send(on);
  }

  /** The page left full screen by itself: in a browser, focus mode ends with it. */
  left(): void {
    if (this.env.native || !this.flag) return;
    this.flag = false;
    this.endFocus();
  }

  /** The last full screen the queue has sent settles. */
  settled(): Promise<void> {
    return this.queue;
  }

  private send(on: boolean) {
    this.queue = this.queue.then(() => this.env.setFullscreen(on)).catch(() => undefined);
  }
}

export function useFocusShield(wanted: boolean, endFocus: () => void, env: ShieldEnv = shieldEnv()): void {
  const endRef = useRef(endFocus);
  endRef.current = endFocus;
  const shield = useRef<FocusShield | null>(null);
  shield.current ??= new FocusShield(env, () => endRef.current());

  useEffect(() => shield.current!.want(wanted), [wanted]);
  useEffect(() => {
    const s = shield.current!;
    const stop = env.native ? () => {} : env.onFullscreenLeft(() => s.left());
    // Full screen the shield turned on ends with the application component.
    return () => {
      stop();
      s.want(false);
    };
    // The environment is the one the shield was made with.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
