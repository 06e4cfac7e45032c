// A choice among the keys of a label map, each shown by its label.

export interface LabelSelectProps<T extends string> {
  /** The accessible name; left out where an enclosing label names the choice. */
  label?: string;
  labels: Record<T, string>;
  value: T;
  onChange: (value: T) => void;
  className?: string;
}

export function LabelSelect<T extends string>({ label, labels, value, onChange, className }: LabelSelectProps<T>) {
  return (
    <select aria-label={label} className={className} value={value} onChange={(e) => onChange(e.target.value as T)}>
      {(Object.entries(labels) as [T, string][]).map(([k, v]) => (
        <option key={k} value={k}>
          {v}
        </option>
      ))}
    </select>
  );
}
