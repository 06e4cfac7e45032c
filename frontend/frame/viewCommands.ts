// The frame's own commands: going to a place, the view's switches, and the dialogs the frame opens.
import type { MenuHandlers } from "../app/appMenus";
import type { OpenPanel } from "../app/openPanel";
import type { PlaceId } from "../app/places";
import type { Prefs } from "../app/prefs";

export interface ViewCommandsHost {
  prefs: Prefs;
  setPrefs(changes: Partial<Prefs>): void;
  setPlace(place: PlaceId): void;
  panel: OpenPanel;
  /** Shows the notes: the details panel's tab when it is shown, else beside the page. */
  showNotes(): void;
}

/**
 * The check panel switched as the writer sees it, leaving focus mode: from focus mode, where no
 * panel shows, it comes on; otherwise it flips. `on` asks for it shown.
 */
export const checksSwitch = (prefs: Prefs, on = prefs.focus || !prefs.showChecks): Partial<Prefs> =>
  on ? { showChecks: true, focus: false } : { showChecks: false, focus: false };

export function viewCommands({ prefs, setPrefs, setPlace, panel, showNotes }: ViewCommandsHost): MenuHandlers {
  return {
    dialogs: {
      view: () => panel.open("view"),
      title: () => panel.open("title"),
      spelling: () => panel.open("spelling"),
      whatsnew: () => panel.open("whatsnew"),
      checklist: () => panel.open("checklist"),
      feedback: () => panel.open("feedback"),
    },
    // The menus' places leave focus mode; the sidebar and the palette only change the place.
    go: (to) => (setPrefs({ focus: false }), setPlace(to)),
    showNotes,
    toggleSceneList: () => setPrefs({ showNavigator: !prefs.showNavigator }),
    toggleChecks: () => setPrefs(checksSwitch(prefs)),
    showChecks: () => setPrefs(checksSwitch(prefs, true)),
    toggleQuietChecks: () => setPrefs({ quietChecks: !prefs.quietChecks }),
    setTheme: (theme) => setPrefs({ theme }),
    setZoom: (zoom) => setPrefs({ zoom }),
  };
}
