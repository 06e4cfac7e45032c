import { describe, expect, it } from "vitest";
import { formatMoney, parseMoney } from "./money";
import { parseTimecode } from "./timecode";

describe("formatMoney", () => {
  it.each<[number, string | undefined, string]>([
    [123456, undefined, "$1,234.56"],
    [123456, "USD", "$1,234.56"],
    [-99, "USD", "-$0.99"],
    [0, "USD", "$0.00"],
    [-0, "USD", "$0.00"],
    [-0.4, "USD", "$0.00"],
    [99_999_999_999_999, "USD", "$999,999,999,999.99"],
    [123456, "EUR", "€1,234.56"],
    [123456, "XYZ", "1234.56"],
    [-5, "XYZ", "-0.05"],
    [-123400, "QQQ", "-1234.00"],
    [-0, "XYZ", "0.00"],
  ])("%d in %s is %s", (cents, code, text) => {
    expect(code === undefined ? formatMoney(cents) : formatMoney(cents, code)).toBe(text);
  });
});

describe("parseMoney", () => {
  it.each<[string, number | null]>([
    ["$1,234.5", 123450],
    ["-0.99", -99],
    [" $ 12 ", 1200],
    ["5.", 500],
    [".5", 50],
    ["0.29", 29],
    ["-0", 0],
    ["999999999999.99", 99_999_999_999_999],
    ["1000000000000", null],
    ["1.234", null],
    ["12a", null],
    ["-", null],
    [".", null],
    ["-.", null],
    ["", null],
    ["1e3", null],
    ["--1", null],
  ])("%j reads as %j", (text, cents) => {
    expect(parseMoney(text)).toBe(cents);
  });
});

describe("parseTimecode", () => {
  it.each<[string, number | undefined, number | null]>([
    ["01:00:00:00", undefined, 86_400],
    [" 00:00:01;12 ", undefined, 36],
    ["01:00:00:24", 24, null],
    ["01:00:00:24", 25, 90_024],
    ["1:00:00:00", undefined, null],
    ["00:60:00:00", undefined, null],
    ["00:00:00", undefined, null],
  ])("%j at %s fps", (text, rate, frames) => {
    expect(rate === undefined ? parseTimecode(text) : parseTimecode(text, rate)).toBe(frames);
  });
});
