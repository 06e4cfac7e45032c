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
 * Holds the shield flag (whether focus mode turned full screen on). Calls go out one at a time,
 * in order, so a quick on-then-off never leaves the window stuck in full screen.
 */
export function useFocusShield(wanted: boolean, endFocus: () => void, env: ShieldEnv = shieldEnv()): void {
  const flag = useRef(false);
  const queue = useRef<Promise<void>>(Promise.resolve());
  const envRef = useRef(env);
  envRef.current = env;
  const endRef = useRef(endFocus);
  endRef.current = endFocus;

  const send = (on: boolean) => {
    queue.current = queue.current.then(() => envRef.current.setFullscreen(on)).catch(() => undefined);
  };

  useEffect(() => {
    if (wanted && !flag.current) {
      flag.current = true;
      send(true);
    } else if (!wanted && flag.current) {
      flag.current = false;
      send(false);
    }
  }, [wanted]);

  useEffect(() => {
    if (envRef.current.native) return;
    return envRef.current.onFullscreenLeft(() => {
      if (!flag.current) return;
      flag.current = false;
      endRef.current();
    });
  }, []);

  // Full screen the shield turned on ends with the application component.
  useEffect(
    () => () => {
      if (flag.current) {
        flag.current = false;
        send(false);
      }
    },
    [],
  );
}
