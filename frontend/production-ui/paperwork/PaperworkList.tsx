// Releases and permits: every release, permit and certificate with its status, dates and photos of
// the signed copy; what the cast and places need, and what is due.
import { memo, useCallback, useMemo, useRef, useState } from "react";
import { newId } from "../../model";
import "../../styles/office.css";
import { paperworkKindLabels, paperworkStatusLabels, type PaperworkKind } from "../../production/enumerations";
import { paperworkDue, suggestPaperwork, suggestedPaperworkCount } from "../../production/office";
import { keptKeyCounts } from "../../production/keptResult";
import { keptSignedPhotos, withoutSignedPhoto, withSignedPhoto } from "../../production/officeEdits";
import type { Budget } from "../../production/budget";
import type { Paperwork, Picture, Production } from "../../production/production";
import type { ToastSpec } from "../../ui/Toast";
import { localDateText } from "../../production/clock";
import { LabelSelect } from "../shared/LabelSelect";
import { LongRows } from "../shared/LongRows";
import { openPicture } from "../shared/openPicture";
import { downscalePicture, PictureTooDetailed, tooDetailedNotice } from "../shared/pictures";
import { editListItem, withListChange } from "../shared/productionRecord";

/** A change to the releases and permits, applied to the newest list. */
export type PaperworkUpdate = (latest: Paperwork[]) => Paperwork[];

export interface PaperworkListProps {
  paperwork: readonly Paperwork[];
  onPaperwork: (update: PaperworkUpdate) => void;
  production: Production;
  /** The last dated shoot day, for what expires before the shoot ends. */
  lastShootDate?: string;
  onToast: (toast: ToastSpec) => void;
}

const kinds = Object.keys(paperworkKindLabels) as PaperworkKind[];
const kept: (keyof Paperwork)[] = ["title"];
// Counted again only for the items that changed, so a key typed in a row costs that row.
const statusCounts = keptKeyCounts((p: Paperwork) => p.status);
const kindCounts = keptKeyCounts((p: Paperwork) => p.kind);

export function PaperworkList({ paperwork, onPaperwork, production, lastShootDate, onToast }: PaperworkListProps) {
  const [filter, setFilter] = useState<PaperworkKind | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const suggested = useMemo(() => suggestedPaperworkCount(production, paperwork), [production, paperwork]);
  const due = paperworkDue(paperwork, localDateText(), lastShootDate);
  const byStatus = statusCounts(paperwork);
  const signed = (byStatus.get("signed") ?? 0) + (byStatus.get("approved") ?? 0);
  const byKind = kindCounts(paperwork);
  const present = kinds.filter((k) => byKind.has(k));
  const shown = filter && present.includes(filter) ? paperwork.filter((p) => p.kind === filter) : paperwork;
  const contactNames = useMemo(() => namesById(production.contacts), [production.contacts]);
  const locationNames = useMemo(() => namesById(production.locations), [production.locations]);
  const placeholder = (p: Paperwork) =>
    (p.contactId && contactNames.get(p.contactId)) || (p.locationId && locationNames.get(p.locationId)) || "Who or what";
  // The rows keep one edit and one photo handler, so a keystroke draws its own row only.
  const latest = useRef({ onPaperwork, onToast });
  latest.current = { onPaperwork, onToast };
  const edit = useCallback((id: string, change: Partial<Paperwork> | null) => latest.current.onPaperwork((l) => editListItem(l, id, change, kept)), []);
  const addPhoto = useCallback(async (item: Paperwork, file: File) => {
    let src: string;
    try {
      src = await downscalePicture(file);
    } catch (e) {
      // An unreadable picture adds nothing and says nothing; one too detailed to keep is named.
      if (e instanceof PictureTooDetailed) setNotice(tooDetailedNotice([file.name]));
      return;
    }
    const added: Picture = { id: newId("img"), src };
    let pushed: Picture[] = [];
    latest.current.onPaperwork((l) =>
      l.map((p) => {
        if (p.id !== item.id) return p;
        const next = withSignedPhoto(p.images ?? [], added);
        pushed = next.pushed;
        return { ...p, images: next.photos };
      }),
    );
    if (!pushed.length) return;
    const gone = pushed;
    latest.current.onToast({
      message: `Only the last ${keptSignedPhotos} photos are kept: the oldest of ${item.title.trim() || paperworkKindLabels[item.kind]} was taken off.`,
      undo: () => latest.current.onPaperwork((l) => l.map((p) => (p.id === item.id ? { ...p, images: withoutSignedPhoto(p.images ?? [], added, gone) } : p))),
    });
  }, []);
  return (
    <section className="paperwork">
      <div className="board-bar">
        <h2>Releases and permits</h2>
        <span className="board-count">
          {signed} of {paperwork.length} signed
        </span>
        <span className="board-bar-gap" />
        {suggested > 0 && (
          <button type="button" onClick={() => onPaperwork((l) => [...l, ...suggestPaperwork(production, l)])}>
            Add {suggested} the cast and locations need
          </button>
        )}
        <button type="button" onClick={() => onPaperwork((l) => [...l, { id: newId("pw"), kind: "other", title: "", status: "needed" }])}>
          Add
        </button>
      </div>
      <p className="hint">
        A release for every actor and location, minor releases, permits and insurance certificates, with a photo of each signed copy. Not legal advice: check what your city and union need.
      </p>
      {notice && (
        <p className="notice-line" role="alert">
          {notice}
        </p>
      )}
      {due.length > 0 && (
        <ul className="due-list">
          {due.map((d) => (
            <li key={d.item.id}>
              <strong>{d.item.title.trim() || paperworkKindLabels[d.item.kind]}</strong> {d.why}
            </li>
          ))}
        </ul>
      )}
      {paperwork.length > 0 && (
        <div className="kind-filter" role="group" aria-label="Show">
          <span>Show</span>
          <button type="button" className="chip" aria-pressed={!filter || !present.includes(filter)} onClick={() => setFilter(null)}>
            All
          </button>
          {present.map((k) => (
            <button key={k} type="button" className="chip" aria-pressed={filter === k} onClick={() => setFilter(k)}>
              {paperworkKindLabels[k]}
            </button>
          ))}
        </div>
      )}
      {!paperwork.length ? (
        <p className="hint">Nothing yet. Start with what the cast and locations need.</p>
      ) : (
        <table className="shots paperwork-table long-table" aria-rowcount={shown.length + 1}>
          <thead>
            <tr aria-rowindex={1}>
              <th>Kind</th>
              <th>What or who</th>
              <th>Status</th>
              <th>Due</th>
              <th>Expires</th>
              <th>Signed copy</th>
              <th>Notes</th>
              <th />
            </tr>
          </thead>
          <LongRows
            items={shown}
            rowKey={paperworkKey}
            words={paperworkWords}
            row={(p, _, r) => <PaperworkRow key={p.id} item={p} rowIndex={r} placeholder={placeholder(p)} onEdit={edit} onPhoto={addPhoto} />}
          />
        </table>
      )}
    </section>
  );
}

const paperworkKey = (p: Paperwork) => p.id;
const paperworkWords = (p: Paperwork) => [paperworkKindLabels[p.kind], p.title, paperworkStatusLabels[p.status], p.notes].filter(Boolean).join(", ");

/** Each id's name, trimmed; the first of an id that appears twice. */
function namesById(list: readonly { id: string; name: string }[]): Map<string, string> {
  const names = new Map<string, string>();
  for (const x of list) if (!names.has(x.id)) names.set(x.id, x.name.trim());
  return names;
}

interface RowProps {
  item: Paperwork;
  rowIndex: number;
  placeholder: string;
  onEdit: (id: string, change: Partial<Paperwork> | null) => void;
  onPhoto: (item: Paperwork, file: File) => Promise<void>;
}

const PaperworkRow = memo(function PaperworkRow({ item: p, rowIndex, placeholder, onEdit: edit, onPhoto }: RowProps) {
  const title = p.title.trim() || placeholder;
  return (
    <tr aria-rowindex={rowIndex}>
      <td>
        <LabelSelect label="Kind" labels={paperworkKindLabels} value={p.kind} onChange={(kind) => edit(p.id, { kind })} />
      </td>
      <td>
        <input aria-label="What or who" maxLength={200} placeholder={placeholder} value={p.title} onChange={(e) => edit(p.id, { title: e.target.value.slice(0, 200) })} />
      </td>
      <td>
        <LabelSelect label="Status" className={`paperwork-status status-${p.status}`} labels={paperworkStatusLabels} value={p.status} onChange={(status) => edit(p.id, { status })} />
      </td>
      <td>
        <input type="date" aria-label="Due" value={p.due ?? ""} onChange={(e) => edit(p.id, { due: e.target.value || undefined })} />
      </td>
      <td>
        <input type="date" aria-label="Expires" value={p.expires ?? ""} onChange={(e) => edit(p.id, { expires: e.target.value || undefined })} />
      </td>
      <td className="signed-copy">
        {(p.images ?? []).map((img) => (
          <button key={img.id} type="button" className="receipt-thumb" title="Open" onClick={() => openPicture(img.src)}>
            <img src={img.src} alt={`Signed copy of ${title}`} height={32} />
          </button>
        ))}
        <label className="file-button">
          Add photo
          <input
            type="file"
            accept="image/*"
            className="visually-hidden"
            onChange={(e) => {
              const file = e.target.files?.[0];
              e.target.value = "";
              if (file) void onPhoto(p, file);
            }}
          />
        </label>
      </td>
      <td>
        <input aria-label="Notes" maxLength={2000} value={p.notes ?? ""} onChange={(e) => edit(p.id, { notes: e.target.value.slice(0, 2000) })} />
      </td>
      <td>
        <button type="button" onClick={() => edit(p.id, null)}>
          Remove
        </button>
      </td>
    </tr>
  );
});

/** The paperwork list's updater over the budget that keeps it; an emptied list leaves the budget. */
export function paperworkUpdater(onBudget: (update: (latest: Budget) => Budget) => void): (update: PaperworkUpdate) => void {
  return (update) => onBudget((b) => withListChange(b, "paperwork", update));
}
