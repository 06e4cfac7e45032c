// The dialogs the frame itself opens, each shown while it is the one open panel.
import type { ScriptDocument, TitlePage } from "../model";
import type { OpenPanel } from "../app/openPanel";
import type { Prefs } from "../app/prefs";
import type { Backups } from "../app/useBackups";
import type { SpellingRoad } from "../editor/spellingRoad";
import { SpellingDialog } from "../editor/SpellingDialog";
import { ViewOptions } from "../writer/ViewOptions";
import { TitlePageEditor } from "../writer/TitlePageEditor";
import { feedbackContext as feedback } from "../app/startPanels";
import { BackupsDialog } from "./BackupsDialog";
import { CrashDialog, FeedbackDialog, TesterChecklist } from "./FeedbackDialogs";
import { WhatsNew } from "./WhatsNew";

export interface FrameDialogsProps {
  panel: OpenPanel;
  doc: ScriptDocument;
  spelling: SpellingRoad;
  prefs: Prefs;
  setPrefs(changes: Partial<Prefs>): void;
  onTitlePage(titlePage: TitlePage): void;
  backups: Backups;
  keyWords(text: string): string;
}

export function FrameDialogs({ panel, doc, spelling, prefs, setPrefs, onTitlePage, backups, keyWords }: FrameDialogsProps) {
  const close = panel.close;
  switch (panel.name) {
    case "spelling":
      return (
        <SpellingDialog
          doc={doc}
          speller={spelling.speller}
          ignored={spelling.ignored}
          onReplace={spelling.onReplace}
          onSpelling={spelling.onSpelling}
          onClose={close}
        />
      );
    case "view":
      return <ViewOptions prefs={prefs} setPrefs={setPrefs} onClose={close} hintText={keyWords} />;
    case "title":
      return <TitlePageEditor doc={doc} onChange={onTitlePage} onClose={close} />;
    case "backups":
      return <BackupsDialog backups={backups} onClose={close} />;
    case "whatsnew":
      return <WhatsNew onClose={close} onChecklist={() => panel.open("checklist")} />;
    case "feedback":
      return <FeedbackDialog ctx={feedback} onClose={close} />;
    case "checklist":
      return <TesterChecklist ctx={feedback} onClose={close} />;
    case "crash":
      return <CrashDialog ctx={feedback} onClose={close} />;
    default:
      return null;
  }
}
