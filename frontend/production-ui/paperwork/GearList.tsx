// Gear: the rental list per department with quantities, vendors and day rates, and suggestions
// drawn from the shot list and the breakdown.
import { memo, useCallback, useMemo, useRef, useState } from "react";
import { newId } from "../../model";
import "../../styles/office.css";
import { gearDepartmentLabels, gearStatusLabels, type GearDepartment } from "../../production/enumerations";
import { formatMoney } from "../../production/money";
import { gearCsv, gearTotal, suggestGear, suggestedGearCount } from "../../production/office";
import { gearDays, gearQty } from "../../production/officeEdits";
import type { GearItem, Production } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import { offerDownload } from "../shared/files";
import { LabelSelect } from "../shared/LabelSelect";
import { LongRows } from "../shared/LongRows";
import { MoneyCell } from "../shared/MoneyCell";
import { editListItem, tidyRecord, withListChange, type ProductionUpdate } from "../shared/productionRecord";

export interface GearListProps {
  scenes: readonly SceneSummary[];
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
  /** The dated shoot days of the board, each suggestion's rental days. */
  shootDays: number;
  projectTitle: string;
}

const departments = Object.keys(gearDepartmentLabels) as GearDepartment[];
const kept: (keyof GearItem)[] = ["name"];

/** A whole-number field that shows what is typed and stores what it reads; the stored value comes back on leaving. */
function CountCell({ value, label, onChange }: { value: number | undefined; label: string; onChange: (text: string) => void }) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <input
      className="count-cell"
      inputMode="numeric"
      aria-label={label}
      value={typed ?? (value === undefined ? "" : String(value))}
      onChange={(e) => {
        setTyped(e.target.value);
        onChange(e.target.value);
      }}
      onBlur={() => setTyped(null)}
    />
  );
}

export function GearList({ scenes, production, onProduction, shootDays, projectTitle }: GearListProps) {
  const gear = production.gear ?? [];
  const suggested = useMemo(() => suggestedGearCount(production, scenes), [production, scenes]);
  const total = gear.reduce((s, g) => s + gearTotal(g), 0);
  const setGear = (change: (l: GearItem[]) => GearItem[]) => onProduction((p) => withListChange(p, "gear", change));
  // The rows keep one edit handler, so a keystroke draws its own row only.
  const latest = useRef(onProduction);
  latest.current = onProduction;
  const edit = useCallback((id: string, change: Partial<GearItem> | null) => latest.current((p) => withListChange(p, "gear", (l: GearItem[]) => editListItem(l, id, change, kept))), []);
  return (
    <section className="gear">
      <div className="board-bar">
        <h2>Gear</h2>
        {total > 0 && <span className="board-count">{formatMoney(total, "USD")} in rentals</span>}
        <span className="board-bar-gap" />
        {gear.length > 0 && (
          <button type="button" onClick={() => offerDownload("gear", gearCsv(gear), projectTitle)}>
            Gear list (CSV)
          </button>
        )}
        {suggested > 0 && (
          <button
            type="button"
            onClick={() =>
              onProduction((p) => {
                const made = suggestGear(p, scenes).map((g) => (shootDays > 0 ? { ...g, days: Math.min(999, shootDays) } : g));
                if (!made.length) return p;
                return { ...p, gear: [...(p.gear ?? []), ...made].map((g) => tidyRecord(g, kept)) };
              })
            }
          >
            Suggest {suggested} from the shots and breakdown
          </button>
        )}
        <button type="button" onClick={() => setGear((l) => [...l, { id: newId("gr"), department: "camera", name: "", qty: 1, status: "needed" }])}>
          Add
        </button>
      </div>
      <p className="hint">
        Camera, lens, grip, electric and sound packages. Suggestions come from lenses and moves in the shot list, night exteriors, and anything tagged as camera, sound or special equipment.
      </p>
      {!gear.length && <p className="hint">Nothing yet.</p>}
      {departments
        .map((d) => [d, gear.filter((g) => g.department === d)] as const)
        .filter(([, items]) => items.length > 0)
        .map(([d, items]) => (
          <section key={d} className="gear-department" aria-label={gearDepartmentLabels[d]}>
            <h3>{gearDepartmentLabels[d]}</h3>
            <table className="shots gear-table long-table" aria-rowcount={items.length + 1}>
              <thead>
                <tr aria-rowindex={1}>
                  <th>Item</th>
                  <th>Qty</th>
                  <th>Vendor</th>
                  <th>Day rate</th>
                  <th>Days</th>
                  <th>Status</th>
                  <th>Why</th>
                  <th />
                </tr>
              </thead>
              <LongRows items={items} rowKey={gearKey} words={gearWords} row={(g, _, r) => <GearRow key={g.id} item={g} rowIndex={r} onEdit={edit} />} />
            </table>
          </section>
        ))}
    </section>
  );
}

const gearKey = (g: GearItem) => g.id;
const gearWords = (g: GearItem) => [g.name, g.vendor, gearStatusLabels[g.status], g.source].filter(Boolean).join(", ");

/** One rental's row; it re-renders only when that item changes. */
const GearRow = memo(function GearRow({ item: g, rowIndex, onEdit: edit }: { item: GearItem; rowIndex: number; onEdit: (id: string, change: Partial<GearItem> | null) => void }) {
  return (
    <tr aria-rowindex={rowIndex}>
      <td className="gear-item">
        <input aria-label="Item" maxLength={200} value={g.name} onChange={(e) => edit(g.id, { name: e.target.value.slice(0, 200) })} />
        <LabelSelect label="Department" labels={gearDepartmentLabels} value={g.department} onChange={(department) => edit(g.id, { department })} />
      </td>
      <td>
        <CountCell label="Qty" value={g.qty} onChange={(text) => edit(g.id, { qty: gearQty(text) })} />
      </td>
      <td>
        <input aria-label="Vendor" maxLength={200} value={g.vendor ?? ""} onChange={(e) => edit(g.id, { vendor: e.target.value.slice(0, 200) })} />
      </td>
      <td>
        <MoneyCell label="Day rate" value={g.dayRate} onChange={(cents) => edit(g.id, { dayRate: cents })} />
      </td>
      <td>
        <CountCell label="Days" value={g.days} onChange={(text) => edit(g.id, { days: gearDays(text) })} />
      </td>
      <td>
        <LabelSelect label="Status" labels={gearStatusLabels} value={g.status} onChange={(status) => edit(g.id, { status })} />
      </td>
      <td className="gear-why">{g.source}</td>
      <td>
        <button type="button" onClick={() => edit(g.id, null)}>
          Remove
        </button>
      </td>
    </tr>
  );
});
