// A stored picture shown in a window of its own.

/**
 * Opens a picture's data URL in a new window through a `blob:` address (a top-level `data:` address is
 * refused), decoded here since fetching a `data:` address is outside the page's connect policy.
 */
export function openPicture(dataUrl: string): void {
  const [head, body = ""] = dataUrl.split(",", 2);
  const type = /^data:([^;,]+)/.exec(head)?.[1] ?? "image/jpeg";
  const bytes = Uint8Array.from(atob(body), (c) => c.charCodeAt(0));
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  window.open(url, "_blank", "noopener");
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
