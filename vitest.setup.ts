// Waits in every test end on their condition, never on a short clock: vi.waitFor and vi.waitUntil
// give up after a second unless told otherwise, which a busy machine can take for one round of
// real work. A wait that names its own timeout keeps it.
import { vi } from "vitest";

/** How long a condition is waited for when the test names no timeout. */
const conditionWaitMs = 60_000;

type WaitOptions = number | { timeout?: number; interval?: number } | undefined;

const generous = (options: WaitOptions) =>
  typeof options === "number" ? { timeout: options } : { ...options, timeout: options?.timeout ?? conditionWaitMs };

const { waitFor, waitUntil } = vi;
vi.waitFor = ((callback, options?: WaitOptions) => waitFor(callback, generous(options))) as typeof vi.waitFor;
vi.waitUntil = ((callback, options?: WaitOptions) => waitUntil(callback, generous(options))) as typeof vi.waitUntil;
