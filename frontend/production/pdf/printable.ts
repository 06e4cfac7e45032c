// A script stripped to what a reader should see, for publishing.
import { getFormat, type ScriptDocument } from "../../model";

/** The document with only its shown blocks (page breaks kept); dictionary, comments and beats left out. */
export function printableDocument(doc: ScriptDocument): ScriptDocument {
  const elements = getFormat(doc.format)?.elements ?? {};
  const out: ScriptDocument = {
    id: doc.id,
    format: doc.format,
    titlePage: doc.titlePage,
    blocks: doc.blocks.filter((b) => b.type === "page_break" || elements[b.type]?.hidden !== true),
  };
  if (doc.spot !== undefined) out.spot = doc.spot;
  if (doc.pageLock !== undefined) out.pageLock = doc.pageLock;
  if (doc.revisions !== undefined) out.revisions = doc.revisions;
  return out;
}
