// Word packages built by tests: a document and its styles as XML text, zipped with fflate.
import { strToU8, zipSync } from "fflate";

const ns = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';

export interface WordParagraph {
  text?: string;
  style?: string;
  left?: number;
  align?: string;
  tabs?: number;
  /** Raw run XML in place of the text. */
  runs?: string;
}

const escape = (text: string): string => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

/** One `w:p` element. */
export function wordParagraph(p: WordParagraph): string {
  const props: string[] = [];
  if (p.style) props.push(`<w:pStyle w:val="${p.style}"/>`);
  if (p.left !== undefined) props.push(`<w:ind w:left="${p.left}"/>`);
  if (p.align) props.push(`<w:jc w:val="${p.align}"/>`);
  const pPr = props.length > 0 ? `<w:pPr>${props.join("")}</w:pPr>` : "";
  const tabs = "<w:r><w:tab/></w:r>".repeat(p.tabs ?? 0);
  const runs = p.runs ?? (p.text === undefined ? "" : `<w:r><w:t xml:space="preserve">${escape(p.text)}</w:t></w:r>`);
  return `<w:p>${pPr}${tabs}${runs}</w:p>`;
}

/** A table of plain text cells. */
export function wordTable(rows: string[][]): string {
  const tr = rows.map((cells) => `<w:tr>${cells.map((c) => `<w:tc>${c.split("\n").map((t) => wordParagraph({ text: t })).join("")}</w:tc>`).join("")}</w:tr>`);
  return `<w:tbl><w:tblPr/>${tr.join("")}</w:tbl>`;
}

export function wordDocumentXml(body: string): string {
  return `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${ns}><w:body>${body}<w:sectPr/></w:body></w:document>`;
}

export interface WordStyle {
  id: string;
  name?: string;
  left?: number;
  align?: string;
  basedOn?: string;
}

export function wordStylesXml(styles: readonly WordStyle[]): string {
  const list = styles.map((s) => {
    const props = [s.left !== undefined ? `<w:ind w:left="${s.left}"/>` : "", s.align ? `<w:jc w:val="${s.align}"/>` : ""].join("");
    return (
      `<w:style w:type="paragraph" w:styleId="${s.id}">` +
      (s.name ? `<w:name w:val="${s.name}"/>` : "") +
      (s.basedOn ? `<w:basedOn w:val="${s.basedOn}"/>` : "") +
      (props ? `<w:pPr>${props}</w:pPr>` : "") +
      "</w:style>"
    );
  });
  return `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles ${ns}>${list.join("")}</w:styles>`;
}

const contentTypes =
  '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
  '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
  '<Default Extension="xml" ContentType="application/xml"/>' +
  '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>' +
  '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>' +
  "</Types>";
const rootRels =
  '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
  '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>' +
  "</Relationships>";
const documentRels =
  '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
  '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>' +
  "</Relationships>";

/** A .docx package that word processors open. */
export function wordPackage(body: string, styles: readonly WordStyle[] = []): Uint8Array {
  return zipSync({
    "[Content_Types].xml": strToU8(contentTypes),
    "_rels/.rels": strToU8(rootRels),
    "word/_rels/document.xml.rels": strToU8(documentRels),
    "word/document.xml": strToU8(wordDocumentXml(body)),
    "word/styles.xml": strToU8(wordStylesXml(styles)),
  });
}
