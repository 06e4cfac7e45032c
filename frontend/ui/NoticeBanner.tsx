// The notice line above the work: one message, dismissed by its button.

export function NoticeBanner({ notice, onDismiss }: { notice: string | null; onDismiss: () => void }) {
  if (notice === null) return null;
  return (
    <div className="notice" role="alert">
      <span>{notice}</span>
      <button type="button" aria-label="Dismiss" onClick={onDismiss}>
        ×
      </button>
    </div>
  );
}
