import { defineConfig } from "vitest/config";

// Benchmarks: run by hand or in CI's log, never as pass/fail tests.
export default defineConfig({
  oxc: { jsx: { runtime: "automatic" } },
  test: {
    include: [],
    benchmark: { include: ["bench/**/*.bench.ts"] },
    environment: "node",
  },
});
