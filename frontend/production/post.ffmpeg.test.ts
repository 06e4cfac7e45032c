// SubRip as another program reads it: ffmpeg turns it into WebVTT with every cue.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { scriptOf } from "../model/script-notation";
import { buildCaptions, writeSrt } from "./post";

describe("SubRip", () => {
  it("is read by ffmpeg with every cue", () => {
    const speech = Array.from({ length: 60 }, (_, i) => `word${i}`).join(" ");
    const doc = scriptOf("feature", "H:INT. ROOM - DAY", "C:ANNA", `D:${speech}`, "C:BOB (O.S.)", "D:Zoë says «hi» 😀.");
    const caps = buildCaptions(doc);
    caps.push({ index: caps.length + 1, start: 3661.5, end: 3662, lines: ["Last", "line"] });
    const dir = mkdtempSync(join(tmpdir(), "framewick-srt-"));
    writeFileSync(join(dir, "in.srt"), writeSrt(caps));
    execFileSync("ffmpeg", ["-loglevel", "error", "-y", "-i", join(dir, "in.srt"), join(dir, "out.vtt")]);
    const vtt = readFileSync(join(dir, "out.vtt"), "utf8");
    expect(vtt.match(/-->/g)).toHaveLength(caps.length);
    expect(vtt).toContain("01:01:01.500 --> 01:01:02.000");
  });
});
