// The title from the sidebar and the title page from its dialog, each as one undo step.
import { useCallback } from "react";
import { fitTitlePage, type ScriptDocument, type TitlePage } from "../model";
import type { ProjectParts } from "../app/projectFile";

export function useTitleEdits(
  parts: { readonly current: ProjectParts },
  commit: (next: ScriptDocument, key: string) => void,
  setNotice: (text: string) => void,
) {
  const updateTitle = (title: string) => {
    const before = parts.current.document.titlePage;
    const fitted = fitTitlePage(before, { ...before, title });
    if (fitted.notice) setNotice(fitted.notice);
    commit({ ...parts.current.document, titlePage: fitted.page }, "title");
  };
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const updateTitlePage = useCallback((titlePage: TitlePage) => commit({ ...parts.current.document, titlePage }, "title-page"), [commit]);
  return { updateTitle, updateTitlePage };
}
