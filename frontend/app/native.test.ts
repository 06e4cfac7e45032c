import { describe, expect, it } from "vitest";
import { invoke, isNativeApp } from "./native";

describe("native bridge outside the app", () => {
  it("reports a plain browser and makes no call", async () => {
    expect(isNativeApp()).toBe(false);
    await expect(invoke("app_version")).rejects.toThrow();
  });
});
