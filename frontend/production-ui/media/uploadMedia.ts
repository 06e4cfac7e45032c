// Putting files into the previs: the size check before anything is read, the file stored on this
// device, then its record appended to the newest previs data.
import { sendNotice } from "../../app/notices";
import {
  addFrame,
  addMediaAsset,
  emptyPrevis,
  maxMediaBytes,
  updateFrame,
  type MediaAsset,
  type MediaCategory,
  type PrevisData,
} from "../../production/previs";
import { isSvgPicture, putMediaBlob } from "./mediaStore";
import { maxPicturePixels } from "../shared/pictures";
import { readPictureHeader } from "../shared/pictureHeader";

/** A change to the previs data, applied by the application to its newest value. */
export type PrevisUpdate = (latest: PrevisData) => PrevisData;

export interface UploadOptions {
  sceneId?: string;
  category?: MediaCategory;
}

export const tooLarge = (name: string) => `${name} is larger than 512 MB.`;
export const notKept = (name: string) => `${name} could not be kept on this device: it will be gone once this window closes.`;

/** Stores a file and appends its asset through the updater; throws with the sentence to show. */
export async function uploadMedia(file: File, update: (u: PrevisUpdate) => void, options: UploadOptions = {}): Promise<MediaAsset> {
  if (file.size > maxMediaBytes) throw new Error(tooLarge(file.name));
  const { asset } = addMediaAsset(emptyPrevis(), { name: file.name, type: file.type, size: file.size }, options);
  const { stored } = await putMediaBlob(asset.id, file);
  if (!stored) sendNotice(notKept(asset.name));
  update((p) => ({ ...p, media: [...p.media, asset] }));
  return asset;
}

/** The notice for a failed upload. */
export const uploadFailure = (e: unknown) => (e instanceof Error && e.message ? e.message : "Upload failed.");

/** Why a file cannot be a panel's picture, read from its size and header before decoding; null when it can. */
export async function panelPictureRefusal(file: File): Promise<string | null> {
  if (!file.type.startsWith("image/")) return `${file.name} is not an image.`;
  if (file.size > maxMediaBytes) return tooLarge(file.name);
  if (await isSvgPicture(file)) return null;
  const header = readPictureHeader(new Uint8Array(await file.slice(0, 64 * 1024).arrayBuffer()));
  if (!header) return `${file.name} is not a picture this app can read.`;
  if (header.width !== undefined && header.height !== undefined && header.width * header.height > maxPicturePixels)
    return `${file.name} is over 100 million pixels.`;
  return null;
}

/** Uploads a checked picture for a panel, or shows why it was not taken; gives the asset. */
async function uploadPanelPicture(file: File, update: (u: PrevisUpdate) => void, sceneId: string): Promise<MediaAsset | null> {
  try {
    const refusal = await panelPictureRefusal(file);
    if (refusal) {
      sendNotice(refusal);
      return null;
    }
    return await uploadMedia(file, update, { sceneId, category: "storyboard" });
  } catch (e) {
    sendNotice(uploadFailure(e));
    return null;
  }
}

/** Each image among the files becomes a new panel at the end of the scene, one after the other; other files are passed over. */
export async function uploadPanels(files: readonly File[], update: (u: PrevisUpdate) => void, sceneId: string): Promise<void> {
  for (const file of files) {
    if (!file.type.startsWith("image/")) continue;
    const asset = await uploadPanelPicture(file, update, sceneId);
    if (asset) update((p) => addFrame(p, sceneId, { assetId: asset.id, caption: "" }).previs);
  }
}

/** The file becomes the panel's picture; the earlier picture stays in the media library. */
export async function replacePanelPicture(file: File, update: (u: PrevisUpdate) => void, sceneId: string, frameId: string): Promise<void> {
  const asset = await uploadPanelPicture(file, update, sceneId);
  if (asset) update((p) => updateFrame(p, frameId, { assetId: asset.id }));
}
