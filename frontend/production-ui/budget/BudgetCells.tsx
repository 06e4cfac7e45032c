// The budget's typed cells: money stored while typing, numbers stored within a range.
import { useState } from "react";
import { parseMoney } from "../../production/money";

/** What a keystroke in a money cell stores: 0 for empty text, the cents read, else nothing (marked invalid). */
export function typedAmount(text: string): number | null {
  if (!text.trim()) return 0;
  return parseMoney(text);
}

/** What a keystroke in a number cell stores: undefined clears, a number in range is kept, null ignores. */
export function typedNumber(text: string, max: number): number | undefined | null {
  if (!text.trim()) return undefined;
  const n = Number(text);
  return Number.isFinite(n) && n >= 0 && n <= max ? n : null;
}

export function AmountCell({ value, onChange, currency }: { value: number; onChange: (cents: number) => void; currency: string }) {
  const [typed, setTyped] = useState<string | null>(null);
  const invalid = typed !== null && typedAmount(typed) === null;
  return (
    <input
      className={"money-cell" + (invalid ? " invalid" : "")}
      style={{ width: 96 }}
      inputMode="decimal"
      placeholder="0.00"
      aria-label={`Amount in ${currency}`}
      aria-invalid={invalid || undefined}
      value={typed ?? (value ? (value / 100).toFixed(2) : "")}
      onChange={(e) => {
        setTyped(e.target.value);
        const cents = typedAmount(e.target.value);
        if (cents !== null && cents !== value) onChange(cents);
      }}
      onBlur={() => setTyped(null)}
    />
  );
}

export function NumberCell({
  value,
  onChange,
  label,
  max = 10_000_000,
}: {
  value: number | undefined;
  onChange: (n: number | undefined) => void;
  label: string;
  max?: number;
}) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <input
      className="number-cell"
      inputMode="decimal"
      aria-label={label}
      value={typed ?? (value === undefined ? "" : String(value))}
      onChange={(e) => {
        setTyped(e.target.value);
        const n = typedNumber(e.target.value, max);
        if (n !== null && n !== value) onChange(n);
      }}
      onBlur={() => setTyped(null)}
    />
  );
}
