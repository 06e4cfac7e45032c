// A stored file for a view: nothing while it is read, then the file or null when it is not here.
import { useEffect, useState } from "react";
import { mediaThumbnail, storedMedia, type StoredMedia } from "./mediaStore";

/**
 * The asset's stored file: undefined while reading (or until `wanted`), null when not on this device;
 * a late answer for an earlier id is dropped.
 */
export function useMediaUrl(id: string | undefined, wanted = true): StoredMedia | null | undefined {
  const [held, setHeld] = useState<{ id: string; media: StoredMedia | null } | null>(null);
  useEffect(() => {
    if (!id || !wanted) return;
    let current = true;
    void storedMedia(id).then((media) => current && setHeld({ id, media }));
    return () => {
      current = false;
    };
  }, [id, wanted]);
  if (!id) return null;
  return held?.id === id ? held.media : undefined;
}

/** A panel picture's thumbnail, asked for only once `visible`: undefined while making it, null when there is none. */
export function useThumbnail(id: string | undefined, visible: boolean): string | null | undefined {
  const [held, setHeld] = useState<{ id: string; url: string | null } | null>(null);
  useEffect(() => {
    if (!id || !visible) return;
    let current = true;
    void mediaThumbnail(id).then((url) => current && setHeld({ id, url }));
    return () => {
      current = false;
    };
  }, [id, visible]);
  if (!id) return null;
  return held?.id === id ? held.url : undefined;
}
