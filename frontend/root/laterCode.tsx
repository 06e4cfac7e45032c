// Places whose code is not needed for the page's first frame: each loads once the first frame is
// painted and the page is idle, or when it is first shown, whichever comes first. Until its code is
// there the place says it is opening; code that cannot load fails the place, and "Try again" loads anew.
import { useEffect, useState, type ComponentType, type ReactElement } from "react";
import { afterNextFrame } from "../app/projectStore";

/** What a place shows while its code loads. */
export const placeOpeningText = (title: string) => `Opening ${title}…`;

/** The failure a place reports when its code does not come. */
export const placeCodeFailedText = "Its part of the app didn't load.";

export interface LaterComponent<P> {
  (props: P & { placeTitle: string }): ReactElement;
  /** Starts loading the code (once; again after a failure). */
  fetch(): Promise<unknown>;
}

/** A component drawn from code that `load` brings. */
export function laterComponent<P extends object>(load: () => Promise<ComponentType<P>>): LaterComponent<P> {
  let code: ComponentType<P> | null = null;
  let loading: Promise<unknown> | null = null;
  const fetch = () =>
    (loading ??= load().then(
      (loaded) => (code = loaded),
      (error: unknown) => {
        loading = null;
        throw error;
      },
    ));
  function Later({ placeTitle, ...props }: P & { placeTitle: string }) {
    const [failed, setFailed] = useState(false);
    const [, setLoaded] = useState(false);
    useEffect(() => {
      if (code) return;
      let live = true;
      fetch().then(
        () => live && setLoaded(true),
        () => live && setFailed(true),
      );
      return () => {
        live = false;
      };
    }, []);
    if (failed) throw new Error(placeCodeFailedText);
    const Code = code as ComponentType<P> | null;
    if (Code) return <Code {...(props as P)} />;
    return (
      <div className="place-opening" role="status" aria-busy="true">
        {placeOpeningText(placeTitle)}
      </div>
    );
  }
  return Object.assign(Later, { fetch });
}

/** Loads every later place's code once the first frame is painted and the page is idle. */
export function fetchLater(places: readonly Pick<LaterComponent<object>, "fetch">[]): void {
  afterNextFrame(() => {
    const all = () => {
      for (const place of places) void place.fetch().catch(() => {});
    };
    if (typeof requestIdleCallback === "function") requestIdleCallback(all, { timeout: 2_000 });
    else setTimeout(all, 200);
  });
}
