// A money field in cents: typed text is shown as typed and read when the field is left.
import { useState } from "react";
import { parseMoney } from "../../production/money";

/** The stored cents shown with two places; nothing for none or 0. */
export const centsText = (cents: number | undefined) => (cents ? (cents / 100).toFixed(2) : "");

/** What leaving the field with this text stores: cents above 0, else nothing. */
export function readCents(text: string): number | undefined {
  if (!text.trim()) return undefined;
  const cents = parseMoney(text);
  return cents !== null && cents > 0 ? cents : undefined;
}

export function MoneyCell({
  value,
  onChange,
  label,
}: {
  value: number | undefined;
  onChange: (cents: number | undefined) => void;
  label: string;
}) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <input
      className="money-cell"
      inputMode="decimal"
      aria-label={label}
      value={typed ?? centsText(value)}
      onChange={(e) => setTyped(e.target.value)}
      onBlur={() => {
        if (typed === null) return;
        setTyped(null);
        onChange(readCents(typed));
      }}
    />
  );
}
