// The File menu's starting points: the templates, the sample script and the welcome project.
import { useCallback } from "react";
import { scriptFormats, type FormatId, type ScriptDocument, type ScriptTemplate } from "../model";
import type { Budget } from "../production/budget";
import type { Production } from "../production/production";
import { welcomeProduction, welcomeStartDate } from "../production/welcome";
import type { ToastSpec } from "../ui/Toast";
import { newDocument, sampleDocument } from "../app/sampleScript";
import type { PlaceId } from "../app/places";
import type { MenuHandlers } from "../app/appMenus";

export const startingToasts = {
  blank: (formatName: string) => `Started a new ${formatName}.`,
  template: (name: string) => `Started from the ${name} template. Undo puts back what you had.`,
  sample: "Opened the sample script. Undo puts back what you had.",
  welcome: "Opened the welcome project: a short script with its schedule, call sheet and budget ready to explore.",
} as const;

interface StartingPointDeps {
  /** Records the new script as one undo step. */
  commit: (doc: ScriptDocument) => void;
  /** Records the new script together with a new production and budget, so one undo puts all back. */
  commitWithParts: (doc: ScriptDocument, parts: { production: Production; budget: Budget }) => void;
  toast: (toast: ToastSpec) => void;
  undo: () => void;
  /** Shows a place: the script for a new script, the stripboard for the welcome project. */
  setPlace: (place: PlaceId) => void;
}

/** The actions behind the menu entries. */
export function useStartingPoints({ commit, commitWithParts, toast, undo, setPlace }: StartingPointDeps) {
  const blank = useCallback(
    (format: FormatId) => {
      commit(newDocument(format));
      setPlace("script");
      toast({ message: startingToasts.blank(scriptFormats[format].name), undo });
    },
    [commit, toast, undo, setPlace],
  );
  const fromTemplate = useCallback(
    (template: ScriptTemplate) => {
      commit(template.build());
      setPlace("script");
      toast({ message: startingToasts.template(template.name), undo });
    },
    [commit, toast, undo, setPlace],
  );
  const sample = useCallback(() => {
    commit(sampleDocument());
    setPlace("script");
    toast({ message: startingToasts.sample, undo });
  }, [commit, toast, undo, setPlace]);
  const welcome = useCallback(() => {
    const script = sampleDocument();
    commitWithParts(script, welcomeProduction(script, welcomeStartDate()));
    setPlace("stripboard");
    toast({ message: startingToasts.welcome });
  }, [commitWithParts, toast, setPlace]);
  /** The starting points' rows of the File menu. */
  const commands: MenuHandlers = { newDocument: blank, newFromTemplate: fromTemplate, openSample: sample, openWelcome: welcome };
  return { blank, fromTemplate, sample, welcome, commands };
}

