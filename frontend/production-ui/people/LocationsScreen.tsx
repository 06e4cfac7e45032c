// Locations: the real places that play the script's locations, with their people, fees, photos and
// a spot on the map for the call sheets' sun and weather.
import { useMemo, useState } from "react";
import { newId } from "../../model";
import "../../styles/office.css";
import { locationStatusLabels } from "../../production/enumerations";
import { placeSceneCount, placeWithCoordinates, roundDegrees, scriptLocations, unlinkedLocations } from "../../production/locations";
import { productionLimits, type Location, type Picture, type Production } from "../../production/production";
import type { SceneSummary } from "../../production/sceneSummary";
import type { ToastSpec } from "../../ui/Toast";
import { LabelSelect } from "../shared/LabelSelect";
import { downscalePictures, tooDetailedNotice } from "../shared/pictures";
import { editListItem, type ProductionUpdate } from "../shared/productionRecord";
import { findPlaces, type GeoPlace, type WeatherService } from "../weather/weather";

export interface LocationsScreenProps {
  scenes: readonly SceneSummary[];
  production: Production;
  onProduction: (update: ProductionUpdate) => void;
  onToast: (toast: ToastSpec) => void;
}

const maxPhotos = productionLimits.maxImages;
const newPlace = (scriptNames: string[]): Location => ({ id: newId("place"), name: "", scriptNames, status: "scouting" });
const placeTitle = (l: Location) => l.name.trim() || l.scriptNames.join(", ") || "New place";

export function LocationsScreen({ scenes, production, onProduction, onToast }: LocationsScreenProps) {
  const places = production.locations;
  const [open, setOpen] = useState<string | null>(null);
  const unlinked = useMemo(() => unlinkedLocations(scenes, places), [scenes, places]);
  const inScript = useMemo(() => scriptLocations(scenes), [scenes]);
  const append = (made: Location[]) => {
    onProduction((p) => ({ ...p, locations: [...p.locations, ...made] }));
    if (made.length === 1) setOpen(made[0].id);
  };
  const edit = (id: string, change: Partial<Location> | null) =>
    onProduction((p) => {
      const locations = editListItem(p.locations, id, change, ["name", "scriptNames"]);
      return locations === p.locations ? p : { ...p, locations };
    });
  const remove = (place: Location) => {
    edit(place.id, null);
    onToast({
      message: `${place.name.trim() || "Location"} removed.`,
      undo: () => onProduction((p) => (p.locations.some((l) => l.id === place.id) ? p : { ...p, locations: [...p.locations, place] })),
    });
  };
  return (
    <section className="locations">
      <div className="board-bar">
        <h2>Locations</h2>
        <span className="board-bar-gap" />
        {unlinked.length > 0 && (
          <button type="button" onClick={() => append(unlinkedLocations(scenes, production.locations).map((name) => newPlace([name])))}>
            Add {unlinked.length} from the script
          </button>
        )}
        <button type="button" onClick={() => append([newPlace([])])}>
          Add a place
        </button>
      </div>
      <p className="hint">
        One real place can play several script locations. Locked places go on call sheets the days their scenes shoot; with a spot on the map, call sheets can fill in sunrise, sunset and the forecast.
      </p>
      {!places.length && <p className="hint">No places yet.</p>}
      <ul className="place-cards">
        {places.map((l) => {
          const count = placeSceneCount(l, scenes);
          const status = l.status ?? "scouting";
          const isOpen = open === l.id;
          return (
            <li key={l.id} className={`place-card status-${status}`}>
              <button type="button" className="place-head" aria-expanded={isOpen} onClick={() => setOpen(isOpen ? null : l.id)}>
                {l.images?.[0] ? <img className="place-thumb" src={l.images[0].src} alt="" /> : <span className="place-thumb" aria-hidden="true" />}
                <span className="place-name">{placeTitle(l)}</span>
                <span className="place-plays">
                  {l.scriptNames.length ? `Plays ${l.scriptNames.join(", ")}` : "Not linked to the script yet"}
                  {` · ${count} ${count === 1 ? "scene" : "scenes"}`}
                </span>
                <span className="place-status">{locationStatusLabels[status]}</span>
              </button>
              {isOpen && <LocationDetails place={l} scriptNames={inScript} onChange={(change) => edit(l.id, change)} onProduction={onProduction} onRemove={() => remove(l)} />}
            </li>
          );
        })}
      </ul>
    </section>
  );
}

type PlaceText = "name" | "address" | "contactName" | "contactPhone" | "fee" | "parking" | "nearestHospital";
const shortFields: { key: PlaceText; label: string; placeholder?: string }[] = [
  { key: "name", label: "Place", placeholder: "Name of the real place" },
  { key: "address", label: "Address" },
  { key: "contactName", label: "Contact" },
  { key: "contactPhone", label: "Contact phone" },
  { key: "fee", label: "Fee", placeholder: "$800/day" },
  { key: "parking", label: "Parking" },
  { key: "nearestHospital", label: "Nearest hospital" },
];
const longFields: { key: "facilities" | "sound" | "notes"; label: string; placeholder?: string }[] = [
  { key: "facilities", label: "Power, restrooms, holding", placeholder: "Two 20A circuits in the kitchen; restrooms in the shop" },
  { key: "sound", label: "Sound", placeholder: "Trains at a quarter past; AC can be turned off" },
  { key: "notes", label: "Notes" },
];

export interface LocationDetailsProps {
  place: Location;
  /** The script's locations, offered as what the place can play. */
  scriptNames: readonly string[];
  onChange: (change: Partial<Location>) => void;
  onProduction: (update: ProductionUpdate) => void;
  onRemove: () => void;
}

export function LocationDetails({ place, scriptNames, onChange, onProduction, onRemove }: LocationDetailsProps) {
  const offered = [...new Set([...scriptNames, ...place.scriptNames])];
  const photos = place.images ?? [];
  const [notice, setNotice] = useState<string | null>(null);
  const addPhotos = async (files: File[]) => {
    const room = maxPhotos - photos.length;
    if (room <= 0) return;
    // Unreadable pictures are skipped without a word; one too detailed to keep is named.
    const { pictures, tooDetailed } = await downscalePictures(files.slice(0, room));
    setNotice(tooDetailedNotice(tooDetailed));
    if (!pictures.length) return;
    const made: Picture[] = pictures.map((src) => ({ id: newId("img"), src }));
    // Appended to the place as it is when the pictures are ready.
    onProduction((p) => ({
      ...p,
      locations: p.locations.map((l) => (l.id === place.id ? { ...l, images: [...(l.images ?? []), ...made].slice(0, maxPhotos) } : l)),
    }));
  };
  return (
    <div className="location-details">
      <div className="sheet-fields">
        {shortFields.slice(0, 1).map((f) => (
          <label key={f.key} className="sheet-field">
            {f.label}
            <input maxLength={200} placeholder={f.placeholder} value={place[f.key] ?? ""} onChange={(e) => onChange({ [f.key]: e.target.value.slice(0, 200) })} />
          </label>
        ))}
        <label className="sheet-field">
          Status
          <LabelSelect labels={locationStatusLabels} value={place.status ?? "scouting"} onChange={(status) => onChange({ status })} />
        </label>
        {shortFields.slice(1).map((f) => (
          <label key={f.key} className="sheet-field">
            {f.label}
            <input maxLength={200} placeholder={f.placeholder} value={place[f.key] ?? ""} onChange={(e) => onChange({ [f.key]: e.target.value.slice(0, 200) })} />
          </label>
        ))}
      </div>
      <fieldset className="plays">
        <legend>Plays in the script as</legend>
        {offered.map((name) => (
          <label key={name}>
            <input
              type="checkbox"
              checked={place.scriptNames.includes(name)}
              onChange={(e) => onChange({ scriptNames: e.target.checked ? [...place.scriptNames, name] : place.scriptNames.filter((n) => n !== name) })}
            />
            {name}
          </label>
        ))}
      </fieldset>
      <MapSpot place={place} onChange={onChange} />
      {longFields.map((f) => (
        <label key={f.key} className="sheet-field wide">
          {f.label}
          <textarea maxLength={2000} placeholder={f.placeholder} value={place[f.key] ?? ""} onChange={(e) => onChange({ [f.key]: e.target.value.slice(0, 2000) })} />
        </label>
      ))}
      {notice && (
        <p className="notice-line" role="alert">
          {notice}
        </p>
      )}
      <div className="place-photos">
        {photos.map((ph) => (
          <figure key={ph.id}>
            <img src={ph.src} alt={ph.caption ?? `Photo of ${placeTitle(place)}`} />
            <button type="button" aria-label="Remove photo" onClick={() => onChange({ images: photos.length > 1 ? photos.filter((x) => x.id !== ph.id) : undefined })}>
              Remove
            </button>
          </figure>
        ))}
        {photos.length < maxPhotos && (
          <label className="file-button">
            Add photos
            <input
              type="file"
              multiple
              accept="image/png,image/jpeg,image/webp"
              className="visually-hidden"
              onChange={(e) => {
                const files = [...(e.target.files ?? [])];
                e.target.value = "";
                void addPhotos(files);
              }}
            />
          </label>
        )}
      </div>
      <div className="card-actions">
        <button type="button" className="danger" onClick={onRemove}>
          Remove this place
        </button>
      </div>
    </div>
  );
}

const spotText = (l: Pick<Location, "lat" | "lon">) => (l.lat !== undefined && l.lon !== undefined ? `${l.lat}, ${l.lon}` : "");
const hitText = (h: GeoPlace) => [h.name, h.region, h.country].filter(Boolean).join(", ");

export interface MapSpotProps {
  place: Location;
  onChange: (change: Partial<Location>) => void;
  /** Where the town look-up goes; the public service unless a test says otherwise. */
  service?: WeatherService;
}

export function MapSpot({ place, onChange, service }: MapSpotProps) {
  const [typed, setTyped] = useState(() => spotText(place));
  const [town, setTown] = useState("");
  const [busy, setBusy] = useState(false);
  const [hits, setHits] = useState<GeoPlace[] | null>(null);
  const find = async () => {
    if (busy || town.trim().length < 2) return;
    setBusy(true);
    try {
      setHits(await findPlaces(town, service));
    } catch {
      setHits([]);
    } finally {
      setBusy(false);
    }
  };
  return (
    <fieldset className="map-spot">
      <legend>On the map</legend>
      <label className="sheet-field">
        Latitude, longitude
        <input
          placeholder="29.7604, -95.3698"
          value={typed}
          onChange={(e) => {
            const text = e.target.value;
            setTyped(text);
            const next = placeWithCoordinates(place, text);
            if (next !== place) onChange({ lat: next.lat, lon: next.lon });
          }}
        />
      </label>
      <span className="map-or">or find the town</span>
      <label className="sheet-field">
        Town
        <input
          placeholder="Houston"
          value={town}
          onChange={(e) => setTown(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== "Enter") return;
            e.preventDefault();
            void find();
          }}
        />
      </label>
      <button type="button" title="Looks up the town's name only" disabled={busy || town.trim().length < 2} onClick={() => void find()}>
        {busy ? "Looking…" : "Find"}
      </button>
      {hits && !hits.length && <p className="hint">Nothing found. Coordinates work too: right-click a spot in Maps and copy them.</p>}
      {hits && hits.length > 0 && (
        <div className="map-hits">
          {hits.map((h, i) => (
            <button
              key={i}
              type="button"
              className="chip"
              onClick={() => {
                const lat = roundDegrees(h.lat);
                const lon = roundDegrees(h.lon);
                onChange({ lat, lon });
                setTyped(spotText({ lat, lon }));
                setHits(null);
              }}
            >
              {hitText(h)}
            </button>
          ))}
        </div>
      )}
    </fieldset>
  );
}
