// A choice among the keys of a label map, each shown by its label; with `none`, an empty first
// choice stands for no value.

interface Common<T extends string> {
  /** The accessible name; left out where an enclosing label names the choice. */
  label?: string;
  labels: Record<T, string>;
  className?: string;
}

export type LabelSelectProps<T extends string> = Common<T> &
  (
    | { none?: undefined; value: T; onChange: (value: T) => void }
    | { none: string; value: T | undefined; onChange: (value: T | undefined) => void }
  );

export function LabelSelect<T extends string>(props: LabelSelectProps<T>) {
  const { label, labels, className, none } = props;
  const change = props.onChange as (value: T | undefined) => void;
  return (
    <select
      aria-label={label}
      className={className}
      value={props.value ?? ""}
      onChange={(e) => change(e.target.value === "" && none !== undefined ? undefined : (e.target.value as T))}
    >
      {none !== undefined && <option value="">{none}</option>}
      {(Object.entries(labels) as [T, string][]).map(([k, v]) => (
        <option key={k} value={k}>
          {v}
        </option>
      ))}
    </select>
  );
}
