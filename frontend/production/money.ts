// Money in integer cents, shown in US English currency format.

const formatters = new Map<string, Intl.NumberFormat>();
let knownCurrencies: ReadonlySet<string> | undefined;

function isKnownCurrency(code: string): boolean {
  if (knownCurrencies === undefined) {
    // The formatter accepts any well-formed code, so ask the engine which it knows.
    const supported = typeof Intl.supportedValuesOf === "function" ? Intl.supportedValuesOf("currency") : ["USD"];
    knownCurrencies = new Set(supported);
  }
  return knownCurrencies.has(code);
}

/** Cents written as a plain amount with exactly two decimals, from the integer (never `toFixed`). */
export function plainAmount(cents: number | bigint): string {
  const n = typeof cents === "bigint" ? cents : BigInt(Math.round(cents) || 0);
  const sign = n < 0n ? "-" : "";
  const abs = n < 0n ? -n : n;
  return `${sign}${abs / 100n}.${String(abs % 100n).padStart(2, "0")}`;
}

/** An amount in cents in the currency's format; a code the engine does not know gives the bare amount. */
export function formatMoney(cents: number, currency = "USD"): string {
  // Whole cents, and no negative zero, which would print as "-$0.00".
  const whole = Math.round(cents) || 0;
  if (!isKnownCurrency(currency)) return plainAmount(whole);
  let format = formatters.get(currency);
  if (format === undefined) {
    format = new Intl.NumberFormat("en-US", { style: "currency", currency });
    formatters.set(currency, format);
  }
  return format.format(whole / 100);
}

const moneyPattern = /^-?\d*(?:\.\d{0,2})?$/;

/** Typed money (a dollar sign, thousands commas, at most two decimals) in cents, or null. */
export function parseMoney(text: string): number | null {
  const s = text.replace(/[$,\s]/g, "");
  if (!moneyPattern.test(s) || !/\d/.test(s)) return null;
  const value = Math.round(Number(s) * 100) || 0;
  return Number.isInteger(value) && Math.abs(value) < 1e14 ? value : null;
}
