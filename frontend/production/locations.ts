// The script's locations against the real places that play them, and a place's spot on the map.
import type { Location } from "./production";
import type { SceneSummary } from "./sceneSummary";

/** The distinct locations of the scenes still in the script, in script order. */
export function scriptLocations(scenes: readonly SceneSummary[]): string[] {
  const seen = new Set<string>();
  for (const s of scenes) if (!s.omitted && s.location) seen.add(s.location);
  return [...seen];
}

/** The scenes, omitted ones too, whose location the place plays. */
export function placeSceneCount(place: Pick<Location, "scriptNames">, scenes: readonly SceneSummary[]): number {
  const names = new Set(place.scriptNames);
  return scenes.reduce((n, s) => n + (!!s.location && names.has(s.location) ? 1 : 0), 0);
}

/** The script locations no place lists among its script names. */
export function unlinkedLocations(scenes: readonly SceneSummary[], places: readonly Location[]): string[] {
  const linked = new Set(places.flatMap((p) => p.scriptNames));
  return scriptLocations(scenes).filter((l) => !linked.has(l));
}

const coordinatesPattern = /^\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*$/;

/** "<latitude>, <longitude>" read as a spot on the earth; null for any other text. */
export function readCoordinates(text: string): { lat: number; lon: number } | null {
  const m = coordinatesPattern.exec(text);
  if (!m) return null;
  const lat = Number(m[1]);
  const lon = Number(m[2]);
  return Math.abs(lat) <= 90 && Math.abs(lon) <= 180 ? { lat, lon } : null;
}

/** A degree value kept to 4 decimals, about 11 metres. */
export const roundDegrees = (degrees: number) => Math.round(degrees * 10_000) / 10_000;

/** What a typed coordinates text does to a place: stores a valid spot, removes it when empty, else nothing. */
export function placeWithCoordinates(place: Location, text: string): Location {
  if (text.trim() === "") {
    if (place.lat === undefined && place.lon === undefined) return place;
    const { lat: _lat, lon: _lon, ...rest } = place;
    return rest;
  }
  const spot = readCoordinates(text);
  if (!spot || (spot.lat === place.lat && spot.lon === place.lon)) return place;
  return { ...place, ...spot };
}
