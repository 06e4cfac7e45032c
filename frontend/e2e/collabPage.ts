// The collaboration layer's page script for browser benchmarks: key derivations on the page's own
// WebCrypto.
import { deriveAccountKey } from "../collab/cloudFunctions";
import { deriveShareKey } from "../collab/links";

export const collabPage = {
  async timings(): Promise<Record<string, number>> {
    const out: Record<string, number> = {};
    let t = performance.now();
    await deriveAccountKey("dana@example.com", "long enough pass");
    out.accountKey = performance.now() - t;
    t = performance.now();
    await deriveShareKey("AAAAAAAAAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBBBBBBBBB", "harbour");
    out.passwordShare = performance.now() - t;
    return out;
  },
};

Object.assign(globalThis, { collabPage });
export type CollabPage = typeof collabPage;
