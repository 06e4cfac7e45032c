// A small ring filled clockwise from the top by a fraction.

export function ProgressRing({ value, size = 18 }: { value: number; size?: number }) {
  const r = size / 2 - 2;
  const around = 2 * Math.PI * r;
  const fraction = Math.min(1, Math.max(0, Number.isFinite(value) ? value : 0));
  const done = value >= 1;
  const stroke = Math.min(4, Math.max(2, size / 9));
  return (
    <svg className={done ? "progress-ring done" : "progress-ring"} width={size} height={size} viewBox={`0 0 ${size} ${size}`} aria-hidden="true">
      <circle className="progress-ring-track" cx={size / 2} cy={size / 2} r={r} fill="none" strokeWidth={stroke} />
      <circle
        className="progress-ring-fill"
        cx={size / 2}
        cy={size / 2}
        r={r}
        fill="none"
        strokeWidth={stroke}
        strokeDasharray={`${fraction * around} ${around}`}
        transform={`rotate(-90 ${size / 2} ${size / 2})`}
      />
    </svg>
  );
}
