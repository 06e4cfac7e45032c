// Reads one script file of another program off the page's thread: the bytes in, the checked
// document (or the reader's own error, by name and sentence) out.
import { importScript } from "./importScript";
import type { FormatId } from "../model";

interface Question {
  name: string;
  bytes: Uint8Array;
  format: FormatId;
}

const port = self as unknown as { onmessage: ((e: MessageEvent<Question>) => void) | null; postMessage(answer: unknown): void };

port.onmessage = (event) => {
  const { name, bytes, format } = event.data;
  importScript(name, bytes, { format }).then(
    (result) => port.postMessage({ result }),
    (error: unknown) =>
      port.postMessage({ error: error instanceof Error ? { name: error.name, message: error.message } : { name: "Error", message: String(error) } }),
  );
};
