import { describe, expect, it } from "vitest";
import { elementChildren, firstElement, parseXml, textOf, XmlError } from "./xml";

const nested = (depth: number, inner = "x") => "<a>".repeat(depth) + inner + "</a>".repeat(depth);

describe("parseXml", () => {
  it("reads elements, attributes, texts and CDATA in document order", () => {
    const root = parseXml(
      `<?xml version="1.0"?>\n<!DOCTYPE r [ <!ENTITY e "boom"> ]>\n<!-- c --><r a = "1" b='two &amp; &lt;3'>` +
        `one<w:p x="y"/>two<![CDATA[<raw> &amp;]]><!-- skip --><?pi x?><i>in</i></r>\ntrailing`,
    );
    expect(root).toEqual({
      name: "r",
      attrs: { a: "1", b: "two & <3" },
      children: ["one", { name: "w:p", attrs: { x: "y" }, children: [] }, "two", "<raw> &amp;", { name: "i", attrs: {}, children: ["in"] }],
    });
    expect(textOf(root)).toBe("onetwo<raw> &amp;in");
    expect(elementChildren(root).map((n) => n.name)).toEqual(["w:p", "i"]);
    expect(elementChildren(root, "i")).toHaveLength(1);
    expect(firstElement(root, "i")?.children).toEqual(["in"]);
    expect(firstElement(root, "none")).toBeUndefined();
  });

  it.each([
    ["&#x1F600;", "\u{1F600}"],
    ["&#65;&#x42;", "AB"],
    ["a&#0;b", "ab"],
    ["a&#x110000;b", "ab"],
    ["a&#xD800;b&#57343;c", "abc"],
    ["&nbsp;&copy;", "&nbsp;&copy;"],
    ["&quot;&apos;&gt;", "\"'>"],
    ["&#xZZ; & alone", "&#xZZ; & alone"],
  ])("decodes %s", (raw, text) => {
    expect(textOf(parseXml(`<r>${raw}</r>`))).toBe(text);
  });

  it.each([
    ["<r><!-- open</r>", "Unclosed -->"],
    ["<r><![CDATA[ open</r>", "Unclosed CDATA"],
    ["<?xml open <r/>", "Unclosed ?>"],
    ["<!DOCTYPE r [ <!ENTITY e 'x'> <r/>", "Unclosed ]>"],
    ["<!DOCTYPE r <r", "Unclosed >"],
    ["<r></r", "Unclosed >"],
    ["<r></s>", "Mismatched closing tag </s>"],
    ["<r></>", "Mismatched closing tag </?>"],
    ["<r/></r>", "Mismatched closing tag </r>"],
    ["<r>< x</r>", "Bad tag"],
    ["<r><1/></r>", "Bad tag"],
    ["<r><p a=1></p></r>", "Bad tag <p>"],
    ["<r><p a='1'b='2'></p></r>", "Bad tag <p>"],
    ["<r><p a='1'", "Bad tag <p>"],
    ["<r><p / ></p></r>", "Bad tag <p>"],
    ["<r><p>", "Unclosed <p>"],
    ["just text", "No root element"],
    ["", "No root element"],
    [nested(65), "Too deeply nested"],
  ])("%s fails with %s", (text, message) => {
    expect(() => parseXml(text)).toThrow(new XmlError(message));
  });

  it("reads 64 levels, and an empty element at the 65th", () => {
    expect(textOf(parseXml(nested(64)))).toBe("x");
    expect(textOf(parseXml(nested(64, "<e/>y")))).toBe("y");
  });

  it(
    "reads a 50 MiB file in one pass",
    () => {
      const paragraph = '<Paragraph Type="Action"><Text Style="Bold">Rain on the glass &amp; a door.</Text></Paragraph>\n';
      const count = Math.ceil((50 * 1024 * 1024) / paragraph.length);
      const text = `<FinalDraft><Content>\n${paragraph.repeat(count)}</Content></FinalDraft>`;
      const content = firstElement(parseXml(text), "Content");
      expect(content && elementChildren(content, "Paragraph").length).toBe(count);
    },
    600_000,
  );
});
