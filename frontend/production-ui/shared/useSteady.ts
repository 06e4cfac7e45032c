// A handler that stays the same from render to render and calls the newest one given, so a memoised
// row handed it is drawn again only when its own record changes.
import { useCallback, useRef } from "react";

export function useSteady<A extends unknown[], R>(handler: (...args: A) => R): (...args: A) => R {
  const latest = useRef(handler);
  latest.current = handler;
  return useCallback((...args: A) => latest.current(...args), []);
}
