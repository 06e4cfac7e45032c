// The one-day forecast and the town look-up from the public weather services, and the fill of a
// call sheet's weather, sunrise and sunset.
import config from "../../../src/framewick.conf.json";
import type { CallSheet } from "../../production/production";
import { sunTimes } from "../../production/sunTimes";

export interface Forecast {
  summary: string;
  high: number;
  low: number;
  unit: "°F" | "°C";
  rainChance?: number;
  wind?: number;
  windUnit: "mph" | "km/h";
  sunrise?: string;
  sunset?: string;
  /** The place's offset from UTC that day, in seconds, when the answer gives it. */
  utcOffsetSeconds?: number;
}

export interface GeoPlace {
  name: string;
  region?: string;
  country?: string;
  lat: number;
  lon: number;
}

/** Where and how the requests go; tests point it at a loopback stand-in. */
export interface WeatherService {
  forecastOrigin: string;
  geocodingOrigin: string;
  fetch: typeof fetch;
  /** The browser's language, "en-US" when it has none. */
  language: string;
  timeoutMs: number;
}

export const forecastDays = 16;
const requestTimeoutMs = 15_000;

// A test build may point both services at one loopback stand-in; a release build never sets this.
const testOrigin = import.meta.env.VITE_FRAMEWICK_TEST_WEATHER_ORIGIN;

export const defaultWeatherService = (): WeatherService => ({
  forecastOrigin: testOrigin || config.security.addresses.forecastApi,
  geocodingOrigin: testOrigin || config.security.addresses.geocodingApi,
  fetch: (...args) => globalThis.fetch(...args),
  language: (typeof navigator !== "undefined" && navigator.language) || "en-US",
  timeoutMs: requestTimeoutMs,
});

/** The forecast service could not be reached (offline, refused, or no answer in time). */
export class WeatherUnreachable extends Error {
  constructor() {
    super("The forecast couldn't be reached.");
  }
}

const summaries: [number[], string][] = [
  [[0], "Clear"],
  [[1], "Mostly clear"],
  [[2], "Partly cloudy"],
  [[3], "Overcast"],
  [[45, 48], "Fog"],
  [[51, 53, 55, 56, 57], "Drizzle"],
  [[61, 63, 66], "Rain"],
  [[65, 67], "Heavy rain"],
  [[71, 73, 75, 77], "Snow"],
  [[80, 81], "Showers"],
  [[82], "Heavy showers"],
  [[85, 86], "Snow showers"],
  [[95], "Thunderstorms"],
  [[96, 99], "Thunderstorms with hail"],
];
export const weatherSummary = (code: number) => summaries.find(([codes]) => codes.includes(code))?.[1] ?? "Mixed";

/** Fahrenheit and mph for the languages of the countries that use them. */
export const usesUsUnits = (language: string) => /^(en-us|en-lr|en-mm|my)/i.test(language || "en-US");

/** "h:MM AM" from the first "Thh:mm" of a local date-time text. */
export function formatClockTime(text: unknown): string | undefined {
  if (typeof text !== "string") return undefined;
  const m = /T(\d{2}):(\d{2})/.exec(text);
  if (!m) return undefined;
  const h = Number(m[1]);
  return `${h % 12 === 0 ? 12 : h % 12}:${m[2]} ${h < 12 ? "AM" : "PM"}`;
}

export function forecastText(f: Forecast): string {
  return (
    `${f.summary}, ${f.high}${f.unit} / ${f.low}${f.unit}` +
    (f.rainChance !== undefined ? `, ${f.rainChance}% rain` : "") +
    (f.wind !== undefined ? `, wind ${f.wind} ${f.windUnit}` : "")
  );
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const first = (v: unknown) => (Array.isArray(v) ? v[0] : undefined);

/** A GET without credentials or referrer; throws WeatherUnreachable on a network failure or timeout. */
async function get(service: WeatherService, url: string): Promise<Response> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), service.timeoutMs);
  try {
    return await service.fetch(url, { credentials: "omit", referrerPolicy: "no-referrer", signal: abort.signal });
  } catch {
    throw new WeatherUnreachable();
  } finally {
    clearTimeout(timer);
  }
}

async function body(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return undefined;
  }
}

/** One day's forecast for a place, or nothing when the service has none; throws when it can't be reached. */
export async function fetchForecast(
  latitude: number,
  longitude: number,
  date: string,
  service: WeatherService = defaultWeatherService(),
): Promise<Forecast | undefined> {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(date) || !finite(latitude) || !finite(longitude)) return undefined;
  const us = usesUsUnits(service.language);
  const query = new URLSearchParams([
    ["latitude", latitude.toFixed(4)],
    ["longitude", longitude.toFixed(4)],
    ["daily", "weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max,wind_speed_10m_max,sunrise,sunset"],
    ["timezone", "auto"],
    ["start_date", date],
    ["end_date", date],
    ["temperature_unit", us ? "fahrenheit" : "celsius"],
    ["wind_speed_unit", us ? "mph" : "kmh"],
  ]);
  const response = await get(service, `${service.forecastOrigin}/v1/forecast?${query}`);
  if (!response.ok) return undefined;
  const answer = (await body(response)) as { daily?: Record<string, unknown>; utc_offset_seconds?: unknown } | undefined;
  const daily = answer?.daily;
  if (!daily || typeof daily !== "object" || !Array.isArray(daily.time) || daily.time.length === 0) return undefined;
  const high = first(daily.temperature_2m_max);
  const low = first(daily.temperature_2m_min);
  if (!finite(high) || !finite(low)) return undefined;
  const rain = first(daily.precipitation_probability_max);
  const wind = first(daily.wind_speed_10m_max);
  const code = first(daily.weather_code);
  const sunrise = formatClockTime(first(daily.sunrise));
  const sunset = formatClockTime(first(daily.sunset));
  return {
    summary: weatherSummary(finite(code) ? code : -1),
    high: Math.round(high),
    low: Math.round(low),
    unit: us ? "°F" : "°C",
    ...(finite(rain) ? { rainChance: Math.round(rain) } : {}),
    ...(finite(wind) ? { wind: Math.round(wind) } : {}),
    windUnit: us ? "mph" : "km/h",
    ...(sunrise ? { sunrise } : {}),
    ...(sunset ? { sunset } : {}),
    ...(finite(answer?.utc_offset_seconds) ? { utcOffsetSeconds: answer.utc_offset_seconds } : {}),
  };
}

/** Up to 6 towns of that name; none for a name under 2 characters or when the look-up fails. */
export async function findPlaces(name: string, service: WeatherService = defaultWeatherService()): Promise<GeoPlace[]> {
  const trimmed = name.trim();
  if (trimmed.length < 2) return [];
  const query = new URLSearchParams([
    ["name", trimmed.slice(0, 100)],
    ["count", "6"],
    ["language", (service.language || "en").slice(0, 2)],
    ["format", "json"],
  ]);
  let response: Response;
  try {
    response = await get(service, `${service.geocodingOrigin}/v1/search?${query}`);
  } catch {
    return [];
  }
  if (!response.ok) return [];
  const results = ((await body(response)) as { results?: unknown } | undefined)?.results;
  if (!Array.isArray(results)) return [];
  return results
    .filter((r) => r && finite(r.latitude) && finite(r.longitude) && typeof r.name === "string")
    .slice(0, 6)
    .map((r) => ({
      name: r.name,
      ...(typeof r.admin1 === "string" ? { region: r.admin1 } : {}),
      ...(typeof r.country === "string" ? { country: r.country } : {}),
      lat: r.latitude,
      lon: r.longitude,
    }));
}

export interface SheetFill {
  /** The fields found, to store in the sheet; the sheet's other values stay. */
  fields: Partial<Pick<CallSheet, "weather" | "sunrise" | "sunset">>;
  notice: string;
  /** Whether a request was made. */
  asked: boolean;
}

/** The device's offset from UTC at local noon of a date, in seconds. */
const deviceOffsetSeconds = (date: string) => -new Date(`${date}T12:00:00`).getTimezoneOffset() * 60;

/**
 * Sunrise, sunset and, within the forecast's reach, the weather of a dated day at a place. `now` is the
 * current time in milliseconds.
 */
export async function fillSunAndWeather(
  place: { name: string; lat: number; lon: number },
  date: string,
  now: number,
  service: WeatherService = defaultWeatherService(),
): Promise<SheetFill> {
  const fields: SheetFill["fields"] = {};
  const sun = sunTimes(date, place.lat, place.lon);
  if (sun) Object.assign(fields, sun);
  const ahead = (new Date(`${date}T12:00:00`).getTime() - now) / 86_400_000;
  let note = "";
  let asked = false;
  if (ahead >= -1 && ahead <= forecastDays) {
    asked = true;
    try {
      const forecast = await fetchForecast(place.lat, place.lon, date, service);
      if (forecast) {
        fields.weather = forecastText(forecast);
        if (forecast.sunrise) fields.sunrise = forecast.sunrise;
        if (forecast.sunset) fields.sunset = forecast.sunset;
        // The forecast's times are the place's clock; say so when it is not this device's.
        if ((forecast.sunrise || forecast.sunset) && forecast.utcOffsetSeconds !== undefined &&
            forecast.utcOffsetSeconds !== deviceOffsetSeconds(date))
          note = " Sunrise and sunset are in the place's local time.";
      } else {
        note = " The forecast didn't come through; try again closer to the day.";
      }
    } catch {
      note = " The forecast couldn't be reached; sunrise and sunset are filled in.";
    }
  } else if (ahead > forecastDays) {
    note = " The forecast reaches 16 days ahead, so the weather can be filled in nearer the day.";
  }
  return { fields, notice: `Filled in from ${place.name}.${note}`, asked };
}
