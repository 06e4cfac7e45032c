// The File menu's commands: opening and importing, the earlier versions, comparing, saving and the
// exports, with the two hidden file pickers they click.
import { useCallback, useRef, useState, type ReactNode } from "react";
import type { ScriptDocument } from "../model";
import { exportFileName, type ScriptExport } from "../formats/fileNames";
import { writeFountain } from "../formats/fountain";
import { openableExtensions } from "../formats/openable";
import type { MenuHandlers } from "../app/appMenus";
import { downloadFile } from "../app/download";
import { extractPdfText } from "../app/extractPdfText";
import { importedToast, isProjectFileName, openFailureNotice, readOpenedProject, readScriptCancellably } from "../app/openFile";
import { projectFileText } from "../app/projectFile";
import type { ProjectStore } from "../app/projectStore";
import { makeScriptPdf, type ScriptPdfFile } from "../app/scriptPdfExport";
import { localTime, saveNotices } from "../app/useProjectFile";
import type { ToastSpec } from "../ui/Toast";

export const pdfFailed = "Could not make the PDF.";
export const fdxFailed = "Could not make the Final Draft file.";

const openTypes = openableExtensions.join(",");

type ImportedScript = NonNullable<Awaited<ReturnType<typeof readScriptCancellably>>>;

export interface FileCommandsHost {
  store: ProjectStore;
  setNotice(text: string | null): void;
  setToast(toast: ToastSpec | null): void;
  /** Shows the script. */
  showScript(): void;
  saveNow(): Promise<void>;
  loadVersion(file: string): Promise<{ doc: ScriptDocument; at: number | null }>;
  /** Offers an import as a new draft when production work exists; true when it did. */
  offerDraft(name: string, imported: ImportedScript): boolean;
  compareWith(doc: ScriptDocument, name: string): void;
  compareWithFile(file: File): Promise<void>;
}

export function useFileCommands(host: FileCommandsHost) {
  const latest = useRef(host);
  latest.current = host;
  const picker = useRef<HTMLInputElement>(null);
  const comparePicker = useRef<HTMLInputElement>(null);
  const [watermark, setWatermark] = useState("");
  const watermarkRef = useRef(watermark);
  watermarkRef.current = watermark;

  const openFile = useCallback(async (file: File) => {
    const { store, setNotice, setToast } = latest.current;
    const undo = store.undo;
    try {
      if (!isProjectFileName(file.name)) {
        const imported = await readScriptCancellably(file, store.get().document, extractPdfText, setToast);
        if (imported === null) return;
        if (latest.current.offerDraft(file.name, imported)) return;
        store.commit(imported.doc);
        latest.current.showScript();
        setNotice(null);
        setToast({ message: importedToast(file.name, imported), undo });
        return;
      }
      const opened = await readOpenedProject(file, () => store.get().later);
      store.commitWithParts(opened.document, opened);
      setNotice(null);
      setToast({ message: `Opened ${file.name.slice(0, 80)}.`, undo });
    } catch (error) {
      setToast(null);
      setNotice(openFailureNotice(file.name, error));
    }
  }, []);

  /** Downloads one export of the newest document under its file name. */
  const exportAs = async (kind: ScriptExport) => {
    const { store, setNotice, setToast } = latest.current;
    const project = store.get();
    const current = project.document;
    let blob: Blob;
    try {
      if (kind === "pdf" || kind === "revised-pdf") {
        let made: ScriptPdfFile;
        try {
          made = await makeScriptPdf(current, kind, watermarkRef.current);
        } catch {
          setNotice(pdfFailed);
          return;
        }
        blob = new Blob([made.bytes as Uint8Array<ArrayBuffer>], { type: "application/pdf" });
        if (made.warning) {
          // Said before the file is written; the writer can still have it.
          const file = blob;
          setToast({ message: made.warning, action: { label: "Export anyway", run: () => downloadFile(file, exportFileName(current, kind)) } });
          return;
        }
      } else if (kind === "fdx") {
        let writer: typeof import("../formats/fdx");
        try {
          writer = await import("../formats/fdx");
        } catch {
          // Its code did not come: the loader's sentence names an address, not what went wrong.
          setNotice(fdxFailed);
          return;
        }
        blob = new Blob([writer.writeFdx(current)], { type: "application/xml" });
      } else if (kind === "fountain") blob = new Blob([writeFountain(current)], { type: "text/plain" });
      else blob = new Blob([projectFileText(project)], { type: "application/json" });
    } catch (error) {
      setNotice(error instanceof Error ? error.message : String(error));
      return;
    }
    downloadFile(blob, exportFileName(current, kind));
  };

  const restoreVersion = async (file: string) => {
    const { store, setNotice, setToast } = latest.current;
    try {
      const { doc, at } = await latest.current.loadVersion(file);
      store.commit(doc);
      setToast({ message: at === null ? "Restored the version from earlier." : `Restored the version from ${localTime(at)}.`, undo: store.undo });
    } catch {
      setNotice(saveNotices.versionFailed);
    }
  };

  const compareVersion = async (file: string) => {
    try {
      const { doc, at } = await latest.current.loadVersion(file);
      latest.current.compareWith(doc, at === null ? "the version from earlier" : `the version from ${localTime(at)}`);
    } catch {
      latest.current.setNotice(saveNotices.versionFailed);
    }
  };

  const commands: MenuHandlers = {
    openFile: () => picker.current?.click(),
    restoreVersion: (file) => void restoreVersion(file),
    compareFile: () => comparePicker.current?.click(),
    compareVersion: (file) => void compareVersion(file),
    save: () => void latest.current.saveNow(),
    exportAs: (kind) => void exportAs(kind),
  };

  const pickers: ReactNode = (
    <>
      <input
        ref={comparePicker}
        type="file"
        hidden
        id="compare-script"
        data-picker="compare-script"
        accept={openTypes}
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          if (file) void latest.current.compareWithFile(file);
        }}
      />
      <input
        ref={picker}
        type="file"
        hidden
        id="open-script"
        data-picker="open-script"
        accept={openTypes}
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          if (file) void openFile(file);
        }}
      />
    </>
  );

  return { commands, openFile, chooseFile: () => picker.current?.click(), watermark, setWatermark, pickers };
}
