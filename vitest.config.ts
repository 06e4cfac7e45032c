import { defineConfig } from "vitest/config";

export default defineConfig({
  oxc: { jsx: { runtime: "automatic" } },
  test: {
    include: ["frontend/**/*.test.ts", "frontend/**/*.test.tsx"],
    exclude: ["**/node_modules/**", "dist/**"],
    environment: "node",
    passWithNoTests: true,
  },
});
