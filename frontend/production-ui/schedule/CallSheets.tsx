// One call sheet per shoot day: drafted from the day's scenes, edited, filled with the sun and the
// weather, exported as the call sheet PDF and the day's sides.
import { memo, useCallback, useMemo, useRef, useState } from "react";
import { sendNotice } from "../../app/notices";
import { scriptPdfFile, type ScriptPdfFile } from "../../app/scriptPdfExport";
import type { ScriptDocument } from "../../model";
import { draftCallSheet } from "../../production/callSheets";
import { contactDisplayName, locationDisplayName } from "../../production/displayNames";
import type { CallSheet, CallSheetPerson, Production, Schedule } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { scheduleDays, type ScheduledDay } from "../../production/stripboard";
import { makePdf, offerDownload } from "../shared/files";
import { cleanRecord, pages, sceneNumber, type ProductionUpdate } from "../shared/productionRecord";
import { fillSunAndWeather } from "../weather/weather";
import { ShootDayList, ShootDayTitle } from "../shared/ShootDayList";
import type { ToastSpec } from "../../ui/Toast";

/** The production with the day's sheet changed; a day without a sheet is left alone. */
export function editSheet(production: Production, dayId: string, change: (sheet: CallSheet) => CallSheet): Production {
  const i = production.callSheets.findIndex((s) => s.dayId === dayId);
  if (i < 0) return production;
  const next = cleanRecord(change(production.callSheets[i]));
  const callSheets = production.callSheets.slice();
  callSheets[i] = next;
  return { ...production, callSheets };
}

/** The header of the day's sides: "SIDES - DAY 3 - 2025-05-09 - SC. 4, 12". */
export function sidesHeader(day: ScheduledDay, scenes: readonly SceneSummary[]): string {
  const onDay = new Set(day.sceneIds);
  const numbers = scenes.flatMap((s, i) => (onDay.has(s.id) ? [sceneNumber(s, i)] : []));
  return `SIDES - ${day.day.label.toUpperCase()}${day.day.date ? ` - ${day.day.date}` : ""} - SC. ${numbers.join(", ")}`;
}

export interface CallSheetsProps {
  scenes: readonly SceneSummary[];
  schedule: Schedule | undefined;
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
  onStripboard: () => void;
  projectTitle: string;
  doc: ScriptDocument;
  onToast: (toast: ToastSpec) => void;
  /** The current time in milliseconds; tests move it. */
  now?: () => number;
}

export function CallSheets(props: CallSheetsProps) {
  const { scenes, schedule, production, onProduction, projectTitle } = props;
  const days = useMemo(() => (schedule ? scheduleDays(schedule, scenes).days : []), [schedule, scenes]);
  const [pickedId, setPickedId] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  if (!schedule || days.length === 0) {
    return (
      <section className="call-sheets empty-board" aria-label="Call sheets">
        <h2>Call sheets</h2>
        <p className="hint">Call sheets come from shoot days. Make a stripboard first, and each day can have its own call sheet.</p>
        <button type="button" className="primary" onClick={props.onStripboard}>
          Go to the stripboard
        </button>
      </section>
    );
  }

  const day = days.find((d) => d.day.id === pickedId) ?? days[0];
  const sheet = production.callSheets.find((s) => s.dayId === day.day.id);
  const place = sheet
    ?.locationIds.map((id) => production.locations.find((l) => l.id === id))
    .find((l) => l && typeof l.lat === "number" && typeof l.lon === "number");

  const sunTitle = !day.day.date
    ? "Give the day a date on the stripboard first"
    : !place
      ? "Put a location for this day on the map (Plan › Locations) first"
      : "Sunrise and sunset, and the forecast when the day is near. Only the place's coordinates and the date are sent.";

  const fill = async () => {
    if (!sheet || !place || !day.day.date || busy) return;
    const sheetId = sheet.id;
    setBusy(true);
    try {
      const found = await fillSunAndWeather(
        { name: locationDisplayName(place), lat: place.lat!, lon: place.lon! },
        day.day.date,
        (props.now ?? Date.now)(),
      );
      // Stored by the sheet's id on the newest record, so what was typed meanwhile stays.
      onProduction((p) => {
        const i = p.callSheets.findIndex((s) => s.id === sheetId);
        if (i < 0) return p;
        const callSheets = p.callSheets.slice();
        callSheets[i] = { ...callSheets[i], ...found.fields };
        return { ...p, callSheets };
      });
      sendNotice(found.notice);
    } finally {
      setBusy(false);
    }
  };

  const exportPdf = async () => {
    if (!sheet) return;
    try {
      const { callSheetPdf } = await import("../../production/pdf/callSheet");
      const bytes = await makePdf(() => callSheetPdf({ sheet, day: day.day, totalDays: days.length, scenes, data: production, projectTitle }));
      offerDownload("callSheet", bytes, projectTitle, day.day.label);
    } catch {
      sendNotice("Could not make the call sheet PDF.");
    }
  };

  const exportSides = async () => {
    let made: ScriptPdfFile;
    try {
      made = await makePdf(() => scriptPdfFile(props.doc, { sides: { sceneIds: day.sceneIds, header: sidesHeader(day, scenes) } }));
    } catch {
      sendNotice("Could not make the sides.");
      return;
    }
    const save = () => offerDownload("sides", made.bytes, projectTitle, day.day.label);
    // Said before the file is written; the crew can still have it.
    if (made.warning) props.onToast({ message: made.warning, action: { label: "Export anyway", run: save } });
    else save();
  };

  return (
    <section className="call-sheets" aria-label="Call sheets">
      <div className="board-columns sheets-columns">
        <ShootDayList
          days={days}
          current={day}
          onPick={setPickedId}
          note={(d) => d.day.date ?? (production.callSheets.some((s) => s.dayId === d.day.id) ? "Sheet ready" : "")}
        />
        <div className="sheet-main">
          <div className="board-bar">
            <ShootDayTitle day={day.day} />
            <span className="board-bar-gap" />
            {sheet && (
              <button type="button" title={sunTitle} disabled={busy || !day.day.date || !place} onClick={() => void fill()}>
                {busy ? "Checking the sky…" : "Sun and weather"}
              </button>
            )}
            {day.sceneIds.length > 0 && (
              <button type="button" title="The day's scenes as they print, everything else crossed out" onClick={() => void exportSides()}>
                Sides PDF
              </button>
            )}
            {sheet && (
              <button type="button" onClick={() => void exportPdf()}>
                Export PDF
              </button>
            )}
          </div>
          {sheet ? (
            <CallSheetEditor
              sheet={sheet}
              scenes={scenes}
              production={production}
              onSheet={(change) => onProduction((p) => editSheet(p, day.day.id, change))}
            />
          ) : (
            <div className="sheet-draft">
              <p>
                {day.sceneIds.length} {day.sceneIds.length === 1 ? "scene" : "scenes"}, {pages(day.eighths)} pages. A draft
                fills in the scenes, matching locations and the cast who speak that day.
              </p>
              <button
                type="button"
                className="primary"
                onClick={() =>
                  onProduction((p) =>
                    p.callSheets.some((s) => s.dayId === day.day.id)
                      ? p
                      : { ...p, callSheets: [...p.callSheets, draftCallSheet(p, schedule, day.day.id, scenes)] },
                  )
                }
              >
                Draft the call sheet
              </button>
            </div>
          )}
        </div>
      </div>
    </section>
  );
}

function Field(props: {
  label: string;
  value: string | undefined;
  placeholder: string;
  max: number;
  onChange: (value: string) => void;
}) {
  return (
    <label className="sheet-field">
      <span>{props.label}</span>
      <input
        value={props.value ?? ""}
        placeholder={props.placeholder}
        maxLength={props.max}
        onChange={(e) => props.onChange(e.target.value)}
      />
    </label>
  );
}

export function CallSheetEditor({
  sheet,
  scenes,
  production,
  onSheet,
}: {
  sheet: CallSheet;
  scenes: readonly SceneSummary[];
  production: Production;
  onSheet: (change: (sheet: CallSheet) => CallSheet) => void;
}) {
  // The lists below keep one change handler, so a keystroke in a field draws that field only.
  const latest = useRef(onSheet);
  latest.current = onSheet;
  const change = useCallback((c: (sheet: CallSheet) => CallSheet) => latest.current(c), []);
  const set = (key: "generalCall" | "weather" | "sunrise" | "sunset" | "nearestHospital" | "notes") => (value: string) =>
    onSheet((s) => ({ ...s, [key]: value }));
  return (
    <div className="call-sheet-editor">
      <div className="sheet-fields">
        <Field label="General call" value={sheet.generalCall} placeholder="7:00 AM" max={32} onChange={set("generalCall")} />
        <Field label="Weather" value={sheet.weather} placeholder="Clear, 68°F" max={200} onChange={set("weather")} />
        <Field label="Sunrise" value={sheet.sunrise} placeholder="6:52 AM" max={32} onChange={set("sunrise")} />
        <Field label="Sunset" value={sheet.sunset} placeholder="6:14 PM" max={32} onChange={set("sunset")} />
        <Field
          label="Nearest hospital"
          value={sheet.nearestHospital}
          placeholder="Name, address, distance"
          max={200}
          onChange={set("nearestHospital")}
        />
      </div>

      <SheetPlaces locations={production.locations} chosen={sheet.locationIds} onSheet={change} />
      <SheetScenes sceneIds={sheet.sceneIds} scenes={scenes} />
      <SheetCalled people={sheet.people} contacts={production.contacts} onSheet={change} />

      <h3>Notes</h3>
      <textarea
        aria-label="Notes"
        maxLength={2000}
        placeholder="Parking, catering, safety notes…"
        value={sheet.notes ?? ""}
        onChange={(e) => set("notes")(e.target.value)}
      />
    </div>
  );
}

const SheetPlaces = memo(function SheetPlaces({ locations, chosen, onSheet }: { locations: Production["locations"]; chosen: readonly string[]; onSheet: (change: (sheet: CallSheet) => CallSheet) => void }) {
  return (
    <>
      <h3>Locations</h3>
      {locations.length === 0 ? (
        <p className="hint">Add places under Cast, crew &amp; places and they can be picked here.</p>
      ) : (
        <ul className="sheet-places">
          {locations.map((l) => (
            <li key={l.id}>
              <label>
                <input
                  type="checkbox"
                  checked={chosen.includes(l.id)}
                  onChange={(e) =>
                    onSheet((s) => ({
                      ...s,
                      locationIds: e.target.checked
                        ? s.locationIds.includes(l.id) ? s.locationIds : [...s.locationIds, l.id]
                        : s.locationIds.filter((id) => id !== l.id),
                    }))
                  }
                />{" "}
                {locationDisplayName(l)}
              </label>
            </li>
          ))}
        </ul>
      )}
    </>
  );
});

const SheetScenes = memo(function SheetScenes({ sceneIds, scenes }: { sceneIds: readonly string[]; scenes: readonly SceneSummary[] }) {
  const sceneIndex = useMemo(() => new Map(scenes.map((s, i) => [s.id, i])), [scenes]);
  return (
    <>
      <h3>Scenes</h3>
      <ul className="sheet-scenes">
        {sceneIds.map((id) => {
          const i = sceneIndex.get(id);
          if (i === undefined) return null;
          const s = scenes[i];
          return (
            <li key={id}>
              <strong>{sceneNumber(s, i)}</strong> {s.heading}
              {` · ${pages(s.eighths)} pgs · ${s.speaking.join(", ")}`}
            </li>
          );
        })}
      </ul>
    </>
  );
});

const SheetCalled = memo(function SheetCalled({ people, contacts, onSheet }: { people: CallSheet["people"]; contacts: Production["contacts"]; onSheet: (change: (sheet: CallSheet) => CallSheet) => void }) {
  const byId = useMemo(() => new Map(contacts.map((c) => [c.id, c])), [contacts]);
  const uncalled = useMemo(() => {
    const called = new Set(people.map((p) => p.contactId));
    return contacts.filter((c) => !called.has(c.id));
  }, [contacts, people]);
  const editPerson = (contactId: string, change: Partial<CallSheetPerson> | null) =>
    onSheet((s) => ({
      ...s,
      people: change
        ? s.people.map((p) => (p.contactId === contactId ? cleanRecord({ ...p, ...change }) : p))
        : s.people.filter((p) => p.contactId !== contactId),
    }));
  return (
    <>
      <h3>Called</h3>
      {people.some((p) => byId.has(p.contactId)) && (
        <table className="sheet-called">
          <thead>
            <tr>
              <th scope="col">Name</th>
              <th scope="col">Role</th>
              <th scope="col">Call</th>
              <th scope="col">Note</th>
              <th scope="col">
                <span className="visually-hidden">Remove</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {people.map((p) => {
              const c = byId.get(p.contactId);
              if (!c) return null;
              const name = contactDisplayName(c);
              return (
                <tr key={p.contactId}>
                  <td>{name}</td>
                  <td>{c.character ? `${c.role} (${c.character})` : c.role}</td>
                  <td>
                    <input
                      aria-label={`Call time for ${name}`}
                      maxLength={32}
                      value={p.callTime}
                      onChange={(e) => editPerson(p.contactId, { callTime: e.target.value })}
                    />
                  </td>
                  <td>
                    <input
                      aria-label={`Note for ${name}`}
                      maxLength={200}
                      placeholder="Pick up, wardrobe first…"
                      value={p.note ?? ""}
                      onChange={(e) => editPerson(p.contactId, { note: e.target.value })}
                    />
                  </td>
                  <td>
                    <button type="button" onClick={() => editPerson(p.contactId, null)}>
                      Remove
                    </button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
      {contacts.length === 0 ? (
        <p className="hint">Add cast and crew under Cast, crew &amp; places to call them here.</p>
      ) : (
        uncalled.length > 0 && (
          <select
            aria-label="Call someone"
            value=""
            onChange={(e) => {
              const id = e.target.value;
              if (!id) return;
              onSheet((s) =>
                s.people.some((p) => p.contactId === id)
                  ? s
                  : { ...s, people: [...s.people, { contactId: id, callTime: s.generalCall, status: "pending" }] },
              );
            }}
          >
            <option value="">Call someone…</option>
            {uncalled.map((c) => (
              <option key={c.id} value={c.id}>
                {contactDisplayName(c)} · {c.role}
              </option>
            ))}
          </select>
        )
      )}
    </>
  );
});
