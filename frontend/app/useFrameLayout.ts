// The layout of the window as it is now: the window's width followed on resize.
import { useEffect, useMemo, useState, type CSSProperties } from "react";
import { frameClass, frameLayout, layoutSwitches, type FrameLayout, type LayoutPrefs } from "./layout";
import type { PlaceId } from "./places";

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const resize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", resize);
    return () => window.removeEventListener("resize", resize);
  }, []);
  return width;
}

export interface FrameView extends FrameLayout {
  className: string;
  /** The root's `--in`. */
  style: CSSProperties;
}

export function useFrameLayout(prefs: LayoutPrefs & { zoom: number }, focus: boolean, place: PlaceId): FrameView {
  const width = useWindowWidth();
  const { showChecks, showNavigator, quietChecks, zoom } = prefs;
  return useMemo(() => {
    const layout = frameLayout(layoutSwitches({ showChecks, showNavigator, quietChecks }, focus, place), focus, width, zoom);
    return { ...layout, className: frameClass(layout), style: { "--in": `${layout.inch}px` } as CSSProperties };
  }, [showChecks, showNavigator, quietChecks, zoom, focus, place, width]);
}
