// The File menu's starting points: the templates, the sample script and the welcome project.
import { useCallback } from "react";
import type { ScriptDocument, ScriptTemplate } from "../model";
import type { Budget } from "../production/budget";
import type { Production } from "../production/production";
import { welcomeProduction, welcomeStartDate } from "../production/welcome";
import type { ToastSpec } from "../ui/Toast";
import { sampleDocument } from "../app/sampleScript";
import type { MenuHandlers } from "../app/appMenus";

export const startingToasts = {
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
}

/** The actions behind the menu entries. */
export function useStartingPoints({ commit, commitWithParts, toast, undo }: StartingPointDeps) {
  const fromTemplate = useCallback(
    (template: ScriptTemplate) => {
      commit(template.build());
      toast({ message: startingToasts.template(template.name), undo });
    },
    [commit, toast, undo],
  );
  const sample = useCallback(() => {
    commit(sampleDocument());
    toast({ message: startingToasts.sample, undo });
  }, [commit, toast, undo]);
  const welcome = useCallback(() => {
    const script = sampleDocument();
    commitWithParts(script, welcomeProduction(script, welcomeStartDate()));
    toast({ message: startingToasts.welcome });
  }, [commitWithParts, toast]);
  /** The starting points' rows of the File menu. */
  const commands: MenuHandlers = { newFromTemplate: fromTemplate, openSample: sample, openWelcome: welcome };
  return { fromTemplate, sample, welcome, commands };
}
