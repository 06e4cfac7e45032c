import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import {
  fetchForecast,
  fillSunAndWeather,
  findPlaces,
  forecastText,
  formatClockTime,
  usesUsUnits,
  WeatherUnreachable,
  type WeatherService,
} from "./weather";
import { forecastAnswer } from "./weatherFixtures";

const placesAnswer = {
  results: [
    { id: 1, name: "Houston", latitude: 29.76328, longitude: -95.36327, country: "United States", admin1: "Texas" },
    { id: 2, name: "Houston", latitude: 55.86, longitude: -4.55, country: "United Kingdom" },
    { id: 3, name: 7, latitude: 1, longitude: 2 },
    { id: 4, name: "No place", latitude: "x", longitude: 2 },
  ],
  generationtime_ms: 0.5,
};

type Handler = (req: IncomingMessage, res: ServerResponse) => void;
let server: Server;
let origin = "";
let handler: Handler = (_q, r) => r.end();
const seen: IncomingMessage[] = [];
beforeAll(async () => {
  server = createServer((req, res) => (seen.push(req), handler(req, res)));
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(async () => {
  server.closeAllConnections();
  await new Promise((ok) => server.close(ok));
});

const inits: RequestInit[] = [];
const service = (language = "en-US", timeoutMs = 60_000): WeatherService => ({
  forecastOrigin: origin,
  geocodingOrigin: origin,
  fetch: (url, init) => (inits.push(init ?? {}), fetch(url, init)),
  language,
  timeoutMs,
});
const json = (body: unknown, status = 200): Handler => (_q, r) => {
  r.writeHead(status, { "content-type": "application/json" });
  r.end(typeof body === "string" ? body : JSON.stringify(body));
};

describe("the forecast client", () => {
  it("asks with the keys in order and reads the answer", async () => {
    handler = json(forecastAnswer);
    const f = await fetchForecast(29.76328, -95.363271, "2026-03-10", service());
    const url = new URL(seen.at(-1)!.url!, origin);
    expect(url.pathname).toBe("/v1/forecast");
    expect([...url.searchParams]).toEqual([
      ["latitude", "29.7633"],
      ["longitude", "-95.3633"],
      ["daily", "weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max,wind_speed_10m_max,sunrise,sunset"],
      ["timezone", "auto"],
      ["start_date", "2026-03-10"],
      ["end_date", "2026-03-10"],
      ["temperature_unit", "fahrenheit"],
      ["wind_speed_unit", "mph"],
    ]);
    expect(inits.at(-1)).toMatchObject({ credentials: "omit", referrerPolicy: "no-referrer" });
    expect(seen.at(-1)!.headers.cookie).toBeUndefined();
    expect(seen.at(-1)!.headers.referer).toBeUndefined();
    expect(f).toEqual({
      summary: "Partly cloudy", high: 72, low: 55, unit: "°F", rainChance: 20, wind: 12, windUnit: "mph",
      sunrise: "7:31 AM", sunset: "7:20 PM", utcOffsetSeconds: -18000,
    });
    expect(forecastText(f!)).toBe("Partly cloudy, 72°F / 55°F, 20% rain, wind 12 mph");
    await fetchForecast(1, 2, "2026-03-10", service("en-GB"));
    expect(new URL(seen.at(-1)!.url!, origin).searchParams.get("wind_speed_unit")).toBe("kmh");
  });

  it("gives nothing for a failed or odd answer, and throws when the service can't be reached", async () => {
    const before = seen.length;
    expect(await fetchForecast(1, 2, "10 March", service())).toBeUndefined();
    expect(seen.length).toBe(before);
    const { temperature_2m_max: _max, ...noMax } = forecastAnswer.daily;
    for (const h of [json({ error: true }, 500), json("{not json"), json({ daily: noMax }), json({ daily: { time: [] } }), json([])])
      expect(await fetchForecast(1, 2, "2026-03-10", ((handler = h), service()))).toBeUndefined();
    const { weather_code: _c, precipitation_probability_max: _p, wind_speed_10m_max: _w, ...bare } = forecastAnswer.daily;
    handler = json({ daily: bare });
    const f = await fetchForecast(1, 2, "2026-03-10", service());
    expect(forecastText(f!)).toBe("Mixed, 72°F / 55°F");

    handler = (req) => req.socket.destroy();
    await expect(fetchForecast(1, 2, "2026-03-10", service())).rejects.toBeInstanceOf(WeatherUnreachable);
    let arrived = () => {};
    const asked = new Promise<void>((done) => (arrived = done));
    handler = () => arrived(); // never answers
    // The client's own timer, moved by the test: it gives up when the timeout passes, not before.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const answer = fetchForecast(1, 2, "2026-03-10", service("en-US", 300));
      const settled = vi.fn();
      answer.then(settled, settled);
      await asked;
      await vi.advanceTimersByTimeAsync(299);
      expect(settled).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(1);
      await expect(answer).rejects.toThrow("couldn't be reached");
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["en-US", true], ["EN-us", true], ["en-LR", true], ["en-MM", true], ["my-MM", true], ["my", true],
    ["en-GB", false], ["de-DE", false], ["en", false], ["", true],
  ])("units for %j: US %s", (language, us) => expect(usesUsUnits(language)).toBe(us));

  it.each([
    ["2025-06-01T00:07", "12:07 AM"], ["2025-06-01T12:30", "12:30 PM"], ["2025-06-01T13:05", "1:05 PM"],
    ["2025-06-01T09:00", "9:00 AM"], ["2025-06-01", undefined], [42, undefined],
  ])("clock time of %j", (text, clock) => expect(formatClockTime(text)).toBe(clock));
});

describe("the town look-up", () => {
  it("looks up the trimmed name and keeps well-formed hits", async () => {
    handler = json(placesAnswer);
    expect(await findPlaces(" Houston ", service("en-GB"))).toEqual([
      { name: "Houston", region: "Texas", country: "United States", lat: 29.76328, lon: -95.36327 },
      { name: "Houston", country: "United Kingdom", lat: 55.86, lon: -4.55 },
    ]);
    expect([...new URL(seen.at(-1)!.url!, origin).searchParams]).toEqual([
      ["name", "Houston"], ["count", "6"], ["language", "en"], ["format", "json"],
    ]);
    const before = seen.length;
    expect(await findPlaces(" a ", service())).toEqual([]);
    expect(seen.length).toBe(before);
    handler = json({}, 500);
    expect(await findPlaces("Houston", service())).toEqual([]);
    handler = (req) => req.socket.destroy();
    expect(await findPlaces("Houston", service())).toEqual([]);
  });
});

describe("filling a call sheet", () => {
  const place = { name: "Mill Yard", lat: 29.76, lon: -95.36 };
  const noon = (date: string) => new Date(`${date}T12:00:00`).getTime();
  const day = 86_400_000;

  it.each([
    [-1, true, undefined],
    [16, true, undefined],
    [16.5, false, " The forecast reaches 16 days ahead, so the weather can be filled in nearer the day."],
    [20, false, " The forecast reaches 16 days ahead, so the weather can be filled in nearer the day."],
    [-1.5, false, ""],
  ])("%d days ahead asks the service: %s", async (ahead, asked, note) => {
    handler = json({ ...forecastAnswer, utc_offset_seconds: -new Date("2026-03-10T12:00:00").getTimezoneOffset() * 60 });
    const fill = await fillSunAndWeather(place, "2026-03-10", noon("2026-03-10") - ahead * day, service());
    expect(fill.asked).toBe(asked);
    expect(fill.fields.sunrise).toMatch(/^\d{1,2}:\d{2} [AP]M$/);
    if (asked) {
      expect(fill.fields).toEqual({ weather: "Partly cloudy, 72°F / 55°F, 20% rain, wind 12 mph", sunrise: "7:31 AM", sunset: "7:20 PM" });
      expect(fill.notice).toBe("Filled in from Mill Yard.");
    } else {
      expect(fill.fields.weather).toBeUndefined();
      expect(fill.notice).toBe(`Filled in from Mill Yard.${note}`);
    }
  });

  it("says why the weather is missing, and whose clock the sun times are on", async () => {
    const now = noon("2026-03-10") - 2 * day;
    handler = json({}, 500);
    expect((await fillSunAndWeather(place, "2026-03-10", now, service())).notice).toBe(
      "Filled in from Mill Yard. The forecast didn't come through; try again closer to the day.",
    );
    handler = (req) => req.socket.destroy();
    const failed = await fillSunAndWeather(place, "2026-03-10", now, service());
    expect(failed.notice).toBe("Filled in from Mill Yard. The forecast couldn't be reached; sunrise and sunset are filled in.");
    expect(failed.fields.sunset).toBeDefined();
    handler = json({ ...forecastAnswer, utc_offset_seconds: 12345 });
    expect((await fillSunAndWeather(place, "2026-03-10", now, service())).notice).toBe(
      "Filled in from Mill Yard. Sunrise and sunset are in the place's local time.",
    );
  });
});
