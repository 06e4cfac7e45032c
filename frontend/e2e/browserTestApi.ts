// The part of the test runner's API that the logic tests use, for running them
// in a browser page: tests are collected, then run by `runCollectedTests`.
import { chai, GLOBAL_EXPECT, JestAsymmetricMatchers, JestChaiExpect, JestExtend, setState } from "@vitest/expect";

chai.use(JestExtend);
chai.use(JestChaiExpect);
chai.use(JestAsymmetricMatchers);

type Fn = () => unknown;

export const expect = Object.assign((value: unknown, message?: string) => chai.expect(value, message), chai.expect);
setState({ assertionCalls: 0, isExpectingAssertions: false, expectedAssertionsNumber: null }, expect as never);
Object.defineProperty(globalThis, GLOBAL_EXPECT, { value: expect, writable: true, configurable: true });

const tests: { name: string; fn: Fn }[] = [];
const before: Fn[] = [];
const after: Fn[] = [];
const path: string[] = [];

export function describe(name: string, fn: () => void): void {
  path.push(name);
  try {
    fn();
  } finally {
    path.pop();
  }
}

function title(template: string, args: readonly unknown[], index: number): string {
  let i = 0;
  return template
    .replace(/%[sdijo#%]/g, (spec) => {
      if (spec === "%%") return "%";
      if (spec === "%#") return String(index);
      const value = args[i++];
      return spec === "%j" || spec === "%o" ? JSON.stringify(value) : String(value);
    })
    .slice(0, 200);
}

function addTest(name: string, fn: Fn): void {
  tests.push({ name: [...path, name].join(" > "), fn });
}

function each(table: readonly unknown[]) {
  return (name: string, fn: (...args: never[]) => unknown) => {
    table.forEach((row, index) => {
      const args = Array.isArray(row) ? row : [row];
      addTest(title(name, args, index), () => (fn as (...a: unknown[]) => unknown)(...args));
    });
  };
}

export const it = Object.assign(addTest, { each });
export const test = it;
export const beforeAll = (fn: Fn) => void before.push(fn);
export const afterAll = (fn: Fn) => void after.push(fn);
const afterEachTest: Fn[] = [];
export const afterEach = (fn: Fn) => void afterEachTest.push(fn);

export interface BrowserTestReport {
  passed: string[];
  failed: { name: string; message: string }[];
}

/** Runs every collected test in order. */
export async function runCollectedTests(): Promise<BrowserTestReport> {
  const report: BrowserTestReport = { passed: [], failed: [] };
  for (const fn of before) await fn();
  for (const { name, fn } of tests) {
    try {
      await fn();
      report.passed.push(name);
    } catch (error) {
      report.failed.push({ name, message: error instanceof Error ? error.message : String(error) });
    }
    for (const hook of afterEachTest) await hook();
  }
  for (const fn of after) await fn();
  return report;
}
