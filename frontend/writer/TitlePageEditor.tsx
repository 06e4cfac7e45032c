// The title page editor: the fields on one side, a preview laid out like the printed page on the
// other. Every keystroke hands the whole new title page on, kept within the document's limits.
import { useState } from "react";
import { fitTitlePage, type ScriptDocument, type TitlePage } from "../model";
import { Popover } from "../ui/Popover";

interface Props {
  doc: ScriptDocument;
  onChange: (page: TitlePage) => void;
  onClose: () => void;
}

type TextField = "title" | "credit" | "source" | "draftDate" | "contact";

const lines = (text: string | undefined) => (text ? text.split("\n") : []);

/** The title page with one text field set (an empty value is kept as empty). */
const withField = (page: TitlePage, field: TextField, value: string): TitlePage => ({ ...page, [field]: value });

/** The title page with the notice ("Copyright" in `extra`) set, or removed when empty. */
export function withNotice(page: TitlePage, value: string): TitlePage {
  const { Copyright: _old, ...others } = page.extra ?? {};
  if (value !== "") return { ...page, extra: { ...others, Copyright: value } };
  if (Object.keys(others).length > 0) return { ...page, extra: others };
  const { extra: _gone, ...rest } = page;
  return rest;
}

/** Writers from the text area: one per line, an empty text none. */
export const writersFrom = (text: string): string[] => (text === "" ? [] : text.split("\n"));

export function TitlePagePreview({ page }: { page: TitlePage }) {
  const writers = page.authors ?? [];
  const credit = page.credit || (writers.length > 0 ? "Written by" : "");
  const source = lines(page.source);
  const notice = page.extra?.Copyright;
  return (
    <div className="title-preview" aria-hidden="true">
      <div className="title-preview-centre">
        <div className="title-preview-title">{(page.title || "Untitled").toUpperCase()}</div>
        {credit && <div className="title-preview-gap">{credit}</div>}
        {writers.map((w, i) => (
          <div key={i}>{w || "\u00a0"}</div>
        ))}
        {source.map((l, i) => (
          <div key={i} className={i === 0 ? "title-preview-gap" : undefined}>
            {l || "\u00a0"}
          </div>
        ))}
      </div>
      <div className="title-preview-foot">
        <div>
          {lines(page.contact).map((l, i) => (
            <div key={i}>{l || "\u00a0"}</div>
          ))}
          {page.draftDate && <div className="title-preview-gap">{page.draftDate}</div>}
        </div>
        {notice && <div className="title-preview-notice">{notice}</div>}
      </div>
    </div>
  );
}

export function TitlePageEditor({ doc, onChange, onClose }: Props) {
  const page = doc.titlePage;
  const [notice, setNotice] = useState<string | null>(null);
  const hand = (next: TitlePage) => {
    const fitted = fitTitlePage(page, next);
    setNotice(fitted.notice);
    if (fitted.page !== page) onChange(fitted.page);
  };
  const text = (field: TextField) => (e: { target: { value: string } }) => hand(withField(page, field, e.target.value));

  return (
    <Popover title="Title page" wide className="title-page-editor" onClose={onClose}>
      <div className="title-page-body">
        <div className="title-page-fields">
          <label>
            Title
            <input value={page.title ?? ""} placeholder="Untitled" onChange={text("title")} />
          </label>
          <label>
            Credit
            <input value={page.credit ?? ""} placeholder="Written by" onChange={text("credit")} />
          </label>
          <label>
            Writers, one per line
            <textarea rows={2} value={(page.authors ?? []).join("\n")} onChange={(e) => hand({ ...page, authors: writersFrom(e.target.value) })} />
          </label>
          <label>
            Based on (optional)
            <textarea rows={2} value={page.source ?? ""} placeholder={"Based on the novel \u201c\u2026\u201d by \u2026"} onChange={text("source")} />
          </label>
          <label>
            Draft
            <input value={page.draftDate ?? ""} placeholder="First draft, October 30, 2026" onChange={text("draftDate")} />
          </label>
          <label>
            Contact
            <textarea rows={3} value={page.contact ?? ""} placeholder={"Jordan Reyes\njordan@example.com\n(555) 010-0199"} onChange={text("contact")} />
          </label>
          <label>
            Notice (optional)
            <input value={page.extra?.Copyright ?? ""} placeholder="WGA Registered / © 2026" onChange={(e) => hand(withNotice(page, e.target.value))} />
          </label>
          {notice && (
            <p className="soft warning" role="status">
              {notice}
            </p>
          )}
        </div>
        <TitlePagePreview page={page} />
      </div>
    </Popover>
  );
}
