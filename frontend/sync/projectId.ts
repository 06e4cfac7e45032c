// The script document's id is the project's identity in every keychain name, label and pairing code,
// so it must be 1 to 64 of A-Z a-z 0-9 _ -; a document loaded with any other id gets a fresh one.
import { newId, type ScriptDocument } from "../model";
import { isProjectId } from "./roles";

export function withProjectId(doc: ScriptDocument): ScriptDocument {
  return isProjectId(doc.id) ? doc : { ...doc, id: newId("doc") };
}
