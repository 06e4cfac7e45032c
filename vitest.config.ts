import { defineConfig } from "vitest/config";

const shared = {
  exclude: ["**/node_modules/**", "dist/**"],
  environment: "node" as const,
  // Generous ceilings: a busy machine makes the heavy cases (floods, long scripts, whole browsers)
  // slower, never wrong.
  testTimeout: 120_000,
  hookTimeout: 180_000,
  // A condition is waited for up to a minute unless the wait names its own timeout: expect.poll
  // here, vi.waitFor and vi.waitUntil in the setup file (all three give up after a second by default).
  expect: { poll: { timeout: 60_000 } },
  setupFiles: ["./vitest.setup.ts"],
};

// Unit tests run in parallel first; the browser tests (each drives its own Chromium) then run one
// file at a time, so a small machine is not swamped and nothing times out for want of a core.
export default defineConfig({
  oxc: { jsx: { runtime: "automatic" } },
  test: {
    passWithNoTests: true,
    projects: [
      {
        extends: true,
        test: {
          ...shared,
          name: "unit",
          include: ["frontend/**/*.test.ts", "frontend/**/*.test.tsx"],
          exclude: [...shared.exclude, "frontend/e2e/**"],
          sequence: { groupOrder: 0 },
        },
      },
      {
        extends: true,
        test: {
          ...shared,
          name: "browser",
          include: ["frontend/e2e/**/*.test.ts"],
          fileParallelism: false,
          sequence: { groupOrder: 1 },
        },
      },
    ],
  },
});
