// The places of the application, grouped into the four stages of a production.
import { getFormat, type FormatId } from "../model";

export type PlaceId =
  | "script" | "outline" | "dialogue" | "pages"
  | "breakdown" | "stripboard" | "shots" | "casting" | "locations" | "storyboards" | "previs" | "gear" | "budget"
  | "callsheets" | "onset" | "people" | "paperwork"
  | "post";

export const placeTitles: Record<PlaceId, string> = {
  script: "Script",
  outline: "Outline and beats",
  dialogue: "Dialogue",
  pages: "Pages",
  breakdown: "Breakdown",
  stripboard: "Stripboard",
  shots: "Shot list",
  casting: "Casting",
  locations: "Locations",
  storyboards: "Storyboards",
  previs: "Previs and references",
  gear: "Gear",
  budget: "Budget",
  callsheets: "Call sheets",
  onset: "On set: takes and reports",
  people: "Cast and crew",
  paperwork: "Releases and permits",
  post: "Edit, sound and delivery",
};

export const stages: { name: string; places: PlaceId[] }[] = [
  { name: "Write", places: ["script", "outline", "dialogue", "pages"] },
  { name: "Plan", places: ["breakdown", "stripboard", "shots", "casting", "locations", "storyboards", "previs", "gear", "budget"] },
  { name: "Shoot", places: ["callsheets", "onset", "people", "paperwork"] },
  { name: "Post", places: ["post"] },
];

export const productionPlaces: readonly PlaceId[] = [
  "breakdown", "stripboard", "shots", "casting", "locations", "storyboards", "previs", "gear", "callsheets", "onset", "people", "paperwork",
];

/** The places whose screens exist in this build. */
export const builtPlaces: ReadonlySet<PlaceId> = new Set<PlaceId>([
  "script", "outline", "dialogue", "pages", "breakdown", "stripboard", "shots", "callsheets", "budget", "people",
  "onset",
  "post",
  "storyboards", "previs",
  "casting", "locations", "paperwork", "gear",
]);

/** The places a format offers, in stage order, of those whose screens exist. */
export function offeredPlaces(format: FormatId): PlaceId[] {
  const kind = getFormat(format)?.kind;
  const all: PlaceId[] =
    kind === "av"
      ? ["script", "pages", ...productionPlaces, "budget", "post"]
      : kind === "prose"
        ? ["script", "outline", "pages"]
        : ["script", "outline", "dialogue", "pages", ...productionPlaces, "budget", "post"];
  return all.filter((p) => builtPlaces.has(p));
}

/** The place shown: the one held when the format offers it, else the script. */
export const shownPlace = (held: PlaceId, format: FormatId): PlaceId => (offeredPlaces(format).includes(held) ? held : "script");
