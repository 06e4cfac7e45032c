// The watermark the PDF exports print across every page, typed beside the Export entries.
interface Props {
  value: string;
  onChange: (value: string) => void;
}

export function WatermarkField({ value, onChange }: Props) {
  return (
    <label className="menu-field">
      <span>Watermark (optional)</span>
      <input type="text" value={value} placeholder="e.g. COPY FOR J. SMITH" onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}
