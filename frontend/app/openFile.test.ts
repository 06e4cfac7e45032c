import { describe, expect, it } from "vitest";
import { makeBlock, makeDocument } from "../model";
import { emptyBudget } from "../production/budget";
import { emptyProduction } from "../production/production";
import { openFailureNotice, readOpenedProject } from "./openFile";
import { emptyPrevis, maxOpenBytes, projectFileText } from "./projectFile";

const text = projectFileText({
  document: makeDocument("feature", [makeBlock("action", "Rain.")], { title: "Wet" }),
  previs: emptyPrevis(),
  production: emptyProduction(),
  budget: emptyBudget(),
  later: [],
});

async function attempt(name: string, body: string | Blob): Promise<string> {
  const file = new File([body], name);
  try {
    const parts = await readOpenedProject(file, []);
    return `opened ${parts.document.titlePage.title}`;
  } catch (e) {
    return openFailureNotice(name, e);
  }
}

describe("opening a project file", () => {
  it("opens a file of exactly 50 MiB and refuses one byte more", async () => {
    const padded = text + " ".repeat(maxOpenBytes - text.length);
    expect(await attempt("big.quillary", padded)).toBe("opened Wet");
    expect(await attempt("big.quillary", padded + " ")).toBe("That file is too large to be a script.");
  }, 60_000);

  it.each([
    ["another app", text.replace('"app":"quillary"', '"app":"other"'), "Could not open x.quillary: Not a Framewick Studio project file."],
    ["a damaged document", text.replace('"type":"action"', '"type":"mist"'), "Could not open x.quillary: Block 1 has an unknown type"],
    ["previs without frames", text.replace('"frames":[]', '"framez":[]'), "Could not open x.quillary. If it's a script, try exporting it as PDF, Final Draft or Word."],
    ["text that is not JSON", "{", "Could not open x.quillary. If it's a script, try exporting it as PDF, Final Draft or Word."],
  ])("names the file and the rule for %s", async (_name, body, notice) => {
    expect(await attempt("x.quillary", body)).toBe(notice);
  });
});
