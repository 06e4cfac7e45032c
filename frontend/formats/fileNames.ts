// Names of downloaded script files, made from the title.
import { revisionColor, type ScriptDocument } from "../model";

// Characters that file systems refuse: \ / : * ? " < > | and the control characters.
const refused = /[\\/:*?"<>|\u0000-\u001f]+/g;

/** The stem of every downloaded file: the title cleaned of refused characters, or "script". */
export function safeFileName(title: string | undefined): string {
  const stem = (title || "script").replace(refused, " ").trim().slice(0, 120);
  return stem === "" ? "script" : stem;
}

export type ScriptExport = "pdf" | "revised-pdf" | "fdx" | "fountain" | "project";

/** The file name of one export of a document; the revised pages carry the current revision's colour. */
export function exportFileName(doc: ScriptDocument, kind: ScriptExport): string {
  const stem = safeFileName(doc.titlePage.title);
  switch (kind) {
    case "pdf":
      return `${stem}.pdf`;
    case "revised-pdf": {
      const current = doc.revisions?.[doc.revisions.length - 1];
      return `${stem} - ${revisionColor(current?.color).name} pages.pdf`;
    }
    case "fdx":
      return `${stem}.fdx`;
    case "fountain":
      return `${stem}.fountain`;
    case "project":
      return `${stem}.quillary`;
  }
}
