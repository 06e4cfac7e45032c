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
    go: (to) => setPlace(to),
    showNotes,
    toggleChecks: () => setPrefs({ showChecks: !prefs.showChecks }),
    showChecks: () => setPrefs({ showChecks: true }),
    setTheme: (theme) => setPrefs({ theme }),
    setZoom: (zoom) => setPrefs({ zoom }),
  };
}
