// The stripboard alone on a page, as the app mounts it: the production screen reading the project
// store, with the toast it shows. `elsewhere` puts a production in the store the way one synced in
// from a co-writer is, outside the page's events.
import "./processShim";
import { useSyncExternalStore } from "react";
import { createRoot } from "react-dom/client";
import { createProjectStore } from "../app/projectStore";
import { StoredProductionScreen } from "../frame/storedScreens";
import type { ScriptDocument } from "../model";
import { emptyBudget } from "../production/budget";
import { emptyPrevis } from "../production/previs";
import type { Production } from "../production/production";
import { projectScenes } from "../production/scenes";
import { Toast, type ToastSpec } from "../ui/Toast";

function mountBoard(doc: ScriptDocument, production: Production) {
  const store = createProjectStore({ document: doc, production, previs: emptyPrevis(), budget: emptyBudget(), later: [] });
  let toast: ToastSpec | null = null;
  const told = new Set<() => void>();
  const setToast = (t: ToastSpec | null) => ((toast = t), told.forEach((fn) => fn()));
  const scenes = projectScenes(doc);
  function Board() {
    const shown = useSyncExternalStore(
      (fn) => (told.add(fn), () => void told.delete(fn)),
      () => toast,
    );
    return (
      <>
        <StoredProductionScreen
          store={store}
          section="stripboard"
          onSection={() => {}}
          onOpenScene={() => {}}
          onToast={setToast}
          scenes={scenes}
          projectTitle="Board Test"
          doc={doc}
          who="Ada"
        />
        {shown && <Toast toast={shown} onClose={() => setToast(null)} />}
      </>
    );
  }
  Object.assign(globalThis, {
    stored: () => store.get().production,
    elsewhere: (next: Production) => store.setOthers({ production: next }),
  });
  const host = document.createElement("div");
  document.body.append(host);
  createRoot(host).render(<Board />);
}

Object.assign(globalThis, { mountBoard });
