// The contact list: who is on the production, the part they play, how to reach them and when they can't work.
import { memo, useCallback, useEffect, useMemo, useRef } from "react";
import { callCast, callLinkedCast } from "../../production/callSheets";
import { bookingLabels, type Booking } from "../../production/enumerations";
import type { Contact, Production } from "../../production/production";
import { keptKeyCounts } from "../../production/keptResult";
import type { SceneSummary } from "../../production/sceneSummary";
import { LabelSelect } from "../shared/LabelSelect";
import { LongRows } from "../shared/LongRows";
import { hexId, speakingParts, type ProductionUpdate } from "../shared/productionRecord";

type OptionalText = "character" | "phone" | "email";

/** The contact with one change; blank optional text removes its field, name and role stay. */
function edited(c: Contact, change: Partial<Contact>, drop: readonly (keyof Contact)[] = []): Contact {
  const next: Contact = { ...c, ...change };
  for (const key of drop) delete next[key];
  return next;
}

// One formatter for every chip: making one per date costs more than the rest of the row.
let chipDates: Intl.DateTimeFormat | undefined;

/** A date as the user's short month and day, read in UTC so no zone moves it a day. */
const chipDate = (iso: string) => {
  const [y, m, d] = iso.split("-").map(Number);
  chipDates ??= new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric", timeZone: "UTC" });
  return chipDates.format(new Date(Date.UTC(y, m - 1, d, 12)));
};

/** The dates someone can't work; a change is given as a function of the dates stored when it lands. */
export function UnavailableDates({ dates, onChange, who }: { dates: readonly string[]; onChange: (change: (stored: readonly string[]) => string[] | undefined) => void; who: string }) {
  return (
    <div className="unavailable-dates">
      {dates.map((d) => (
        <button
          key={d}
          type="button"
          className="pill"
          title="Remove"
          aria-label={`Remove ${chipDate(d)} for ${who}`}
          onClick={() =>
            onChange((stored) => {
              const rest = stored.filter((x) => x !== d);
              return rest.length ? rest : undefined;
            })
          }
        >
          {chipDate(d)} ×
        </button>
      ))}
      <input
        type="date"
        aria-label="Add a date they can't work"
        title="Add a date they can't work"
        value=""
        onChange={(e) => {
          const day = e.target.value;
          if (day) onChange((stored) => [...new Set([...stored, day])].sort());
        }}
      />
    </div>
  );
}

// Counted again only for the people who changed, so a key typed in a row costs that row.
const linkedParts = keptKeyCounts((c: Contact) => c.character?.toUpperCase() ?? "");

export function CastAndCrew({ scenes, production, onProduction: onRecord }: { scenes: readonly SceneSummary[]; production: Production; onProduction: (u: ProductionUpdate) => void }) {
  const contacts = production.contacts;
  // Cast linked to a part are called on the sheets already drafted for its days: at once for a
  // whole change, and for a part being typed once the field is left, not for each letter.
  const onProduction = useCallback((u: ProductionUpdate) => onRecord((p) => callLinkedCast(p, u(p), scenes)), [onRecord, scenes]);
  const onCall = useCallback((id: string) => onRecord((p) => callCast(p, [id], scenes)), [onRecord, scenes]);
  const parts = useMemo(() => speakingParts(scenes), [scenes]);
  const unlinked = useMemo(() => {
    const linked = linkedParts(contacts);
    return parts.filter((p) => !linked.has(p));
  }, [parts, contacts]);
  const setContacts = contactsUpdater(onProduction);
  return (
    <section className="cast-and-crew">
      <div className="board-bar">
        <h2>Cast and crew</h2>
        {unlinked.length > 0 && (
          <button
            type="button"
            onClick={() =>
              setContacts((l) => {
                const missing = speakingParts(scenes).filter((p) => !l.some((c) => c.character?.toUpperCase() === p));
                return [...l, ...missing.map((character) => ({ id: hexId("person"), name: "", role: "Cast", character }))];
              })
            }
          >
            Add {unlinked.length} speaking {unlinked.length === 1 ? "part" : "parts"}
          </button>
        )}
        <button type="button" onClick={() => setContacts((l) => [...l, { id: hexId("person"), name: "", role: "" }])}>
          Add a person
        </button>
      </div>
      <p className="hint">Cast linked to a character are called automatically on the days that character works.</p>
      {contacts.length > 0 && (
        <table className="shots contacts long-table" aria-rowcount={contacts.length + 1}>
          <thead>
            <tr aria-rowindex={1}>
              <th>Name</th>
              <th>Role</th>
              <th>Character</th>
              <th>Phone</th>
              <th>Email</th>
              <th>Booking</th>
              <th>Can't work</th>
              <th>Minor</th>
              <th />
            </tr>
          </thead>
          <LongRows
            items={contacts}
            rowKey={contactKey}
            words={contactWords}
            row={(c, i, r) => <ContactRow key={c.id} contact={c} index={i} rowIndex={r} onProduction={onProduction} onTyping={onRecord} onCall={onCall} />}
          />
        </table>
      )}
      <p className="hint">Places, scouting and where they are on the map are under Plan › Locations. Pay and deal memos are in the Budget, which only producers see.</p>
    </section>
  );
}

const contactKey = (c: Contact) => c.id;
const contactWords = (c: Contact) => [c.name, c.role, c.character, c.phone, c.email].filter(Boolean).join(", ");

const contactsUpdater = (onProduction: (u: ProductionUpdate) => void) => (change: (l: Contact[]) => Contact[]) =>
  onProduction((p) => ({ ...p, contacts: change(p.contacts) }));

/** One person's row; it re-renders only when that person changes. */
const ContactRow = memo(function ContactRow({
  contact: c,
  index: i,
  rowIndex,
  onProduction,
  onTyping,
  onCall,
}: {
  contact: Contact;
  index: number;
  /** The row's place among the table's rows, counted from 1 with the head row. */
  rowIndex: number;
  onProduction: (u: ProductionUpdate) => void;
  /** Stores a part as it is typed, calling nobody. */
  onTyping: (u: ProductionUpdate) => void;
  /** Calls the person for the part they play now. */
  onCall: (id: string) => void;
}) {
  const set = (id: string, change: Partial<Contact>, drop?: (keyof Contact)[], update = onProduction) =>
    contactsUpdater(update)((l) => l.map((x) => (x.id === id ? edited(x, change, drop) : x)));
  const setText = (id: string, key: OptionalText, value: string) => {
    const cut = (key === "character" ? value.toUpperCase() : value).slice(0, 200);
    set(id, cut ? { [key]: cut } : {}, cut ? [] : [key], key === "character" ? onTyping : onProduction);
  };
  const setContacts = contactsUpdater(onProduction);
  // The part when the field was entered: leaving it with another part calls them for that one, as
  // does the screen closing while they type.
  const partBefore = useRef<string | null>(null);
  const latest = useRef({ part: c.character ?? "", onCall, id: c.id });
  latest.current = { part: c.character ?? "", onCall, id: c.id };
  const left = useCallback(() => {
    const { part, onCall: call, id } = latest.current;
    if (partBefore.current !== null && partBefore.current !== part) call(id);
    partBefore.current = null;
  }, []);
  useEffect(() => left, [left]);
  const who = c.name.trim() || c.character || c.role || `person ${i + 1}`;
  return (
    <tr aria-rowindex={rowIndex}>
      <td>
        <input aria-label="Name" placeholder="Name" maxLength={200} value={c.name} onChange={(e) => set(c.id, { name: e.target.value.slice(0, 200) })} />
      </td>
      <td>
        <input aria-label="Role" placeholder="Gaffer" maxLength={200} value={c.role} onChange={(e) => set(c.id, { role: e.target.value.slice(0, 200) })} />
      </td>
      <td>
        <input
          aria-label="Character"
          maxLength={200}
          value={c.character ?? ""}
          onFocus={() => (partBefore.current = c.character ?? "")}
          onChange={(e) => setText(c.id, "character", e.target.value)}
          onBlur={left}
        />
      </td>
      <td>
        <input type="tel" aria-label="Phone" maxLength={200} value={c.phone ?? ""} onChange={(e) => setText(c.id, "phone", e.target.value)} />
      </td>
      <td>
        <input type="email" aria-label="Email" maxLength={200} value={c.email ?? ""} onChange={(e) => setText(c.id, "email", e.target.value)} />
      </td>
      <td>
        <LabelSelect<Booking>
          label="Booking"
          labels={bookingLabels}
          none="Not yet"
          value={c.booking}
          onChange={(booking) => (booking ? set(c.id, { booking }) : set(c.id, {}, ["booking"]))}
        />
      </td>
      <td>
        <UnavailableDates
          who={who}
          dates={c.unavailable ?? []}
          onChange={(change) =>
            setContacts((l) =>
              l.map((x) => {
                if (x.id !== c.id) return x;
                const dates = change(x.unavailable ?? []);
                return dates ? edited(x, { unavailable: dates }) : edited(x, {}, ["unavailable"]);
              }),
            )
          }
        />
      </td>
      <td>
        <input
          type="checkbox"
          aria-label="Minor"
          checked={c.minor === true}
          onChange={(e) => (e.target.checked ? set(c.id, { minor: true }) : set(c.id, {}, ["minor"]))}
        />
      </td>
      <td>
        <button type="button" onClick={() => setContacts((l) => l.filter((x) => x.id !== c.id))}>
          Remove
        </button>
      </td>
    </tr>
  );
});
