// Answers in the weather services' own shapes, for the tests.

/** A one-day forecast for Houston. */
export const forecastAnswer = {
  latitude: 29.75,
  longitude: -95.375,
  utc_offset_seconds: -18000,
  timezone: "America/Chicago",
  daily_units: { time: "iso8601", temperature_2m_max: "°F" },
  daily: {
    time: ["2026-03-10"],
    weather_code: [2],
    temperature_2m_max: [72.4],
    temperature_2m_min: [54.6],
    precipitation_probability_max: [20],
    wind_speed_10m_max: [11.6],
    sunrise: ["2026-03-10T07:31"],
    sunset: ["2026-03-10T19:20"],
  },
};
