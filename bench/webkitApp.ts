// The real app (its test build, build/framewick-studio) on an X server of the benchmark's own, with a
// script of the benchmark's run in its page and the page's console read back; keys typed with xdotool.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

// FRAMEWICK_BENCH_APP names another test build of the app to run.
const binary = process.env.FRAMEWICK_BENCH_APP ?? join(import.meta.dirname, "..", "build", "framewick-studio");

/** For a benchmark's page script: `until(f, ms)` polls `f` every 20 ms until it gives a value or `ms` pass. */
export const pageUntil = `const until = async (f, ms = 60000) => {
    const start = Date.now();
    for (;;) {
      const v = f();
      if (v || Date.now() - start > ms) return v;
      await new Promise((r) => setTimeout(r, 20));
    }
  };`;

export function tool(name: string): boolean {
  try {
    execFileSync("sh", ["-c", `command -v ${name}`], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

/** An X server of the benchmark's own (keys repeat only after a minute held): its display name, once it listens. */
function startXvfb(): Promise<{ name: string; server: ChildProcess }> {
  return new Promise((resolve, reject) => {
    const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-ardelay", "65535"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    let number = "";
    server.stdio[3]!.on("data", (chunk: Buffer) => {
      number += chunk.toString();
      if (number.includes("\n")) resolve({ name: `:${number.trim()}`, server });
    });
    server.on("error", reject);
    setTimeout(() => reject(new Error("Xvfb did not start")), 10_000);
  });
}

/** Resolves with the rest of the first console line of the page that starts with prefix. */
function consoleLine(app: ChildProcess, prefix: string, ms: number): Promise<string> {
  return new Promise((resolve, reject) => {
    let partial = "";
    const timer = setTimeout(() => reject(new Error(`no ${prefix.trim()} from the page`)), ms);
    const read = (chunk: Buffer) => {
      partial += chunk.toString();
      const lines = partial.split("\n");
      partial = lines.pop()!;
      for (const line of lines) {
        const at = line.indexOf(" CONSOLE LOG " + prefix);
        if (at < 0) continue;
        clearTimeout(timer);
        app.stdout!.off("data", read);
        app.stderr!.off("data", read);
        resolve(line.slice(at + " CONSOLE LOG ".length + prefix.length));
      }
    };
    app.stdout!.on("data", read);
    app.stderr!.on("data", read);
  });
}

export interface BenchApp {
  /** Date.now() just before the app's process was started. */
  started: number;
  /** Resolves with the rest of the first console line of the page that starts with prefix. */
  line(prefix: string, ms: number): Promise<string>;
  /** Types `text` into the app's window, 60 ms between keys (or `delay`). */
  type(text: string, delay?: number): void;
  /** Saves the whole screen as a PNG picture. */
  shot(path: string): void;
  /** Ends the app and its X server; resolves once the app's process is gone. */
  close(): Promise<void>;
}

export interface AppOptions {
  /** A folder of the app's data folders, kept after close, so a later start finds what this one left. */
  home?: string;
  /** Keys the file key under this service in the session's keychain; without it the app has no keychain. */
  keychain?: string;
  /** More script run before the page's own, after the storage is seeded. */
  early?: string;
}

/**
 * Starts the app with `stored` in its browser storage before the page starts and `pageScript` run
 * in the page after load; none (and a line saying so) without the test build, Xvfb or xdotool.
 */
export async function startApp(
  pageScript: string,
  stored: Record<string, string>,
  extraEnv: Record<string, string> = {},
  options: AppOptions = {},
): Promise<BenchApp | null> {
  if (!existsSync(binary) || !tool("Xvfb") || !tool("xdotool")) {
    console.log("the app's web view: skipped (needs build/framewick-studio, Xvfb and xdotool)");
    return null;
  }
  const root = mkdtempSync(join(tmpdir(), "framewick-bench-"));
  const home = options.home ?? root;
  const x = await startXvfb();
  const display = { ...process.env, DISPLAY: x.name };
  writeFileSync(join(root, "page.js"), pageScript);
  writeFileSync(
    join(root, "start.js"),
    `try { for (const [k, v] of Object.entries(${JSON.stringify(stored)})) localStorage.setItem(k, v); } catch (e) {}\n${options.early ?? ""}`,
  );
  const keychain: Record<string, string> = options.keychain
    ? { FRAMEWICK_TEST_KEYCHAIN_SERVICE: options.keychain }
    : // No keychain: the benchmark stores nothing.
      { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(root, "no-bus")}` };
  const started = Date.now();
  const app = spawn(binary, [], {
    env: {
      ...display,
      ...extraEnv,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_CACHE_HOME: join(home, "cache"),
      NO_AT_BRIDGE: "1",
      FRAMEWICK_TEST_START_SCRIPT: join(root, "start.js"),
      FRAMEWICK_TEST_PAGE_SCRIPT: join(root, "page.js"),
      ...keychain,
    },
    stdio: ["ignore", "pipe", "pipe"],
    detached: true,
  });
  const gone = new Promise<void>((done) => {
    if (app.exitCode !== null || app.signalCode !== null) done();
    app.once("exit", () => done());
  });
  // FRAMEWICK_BENCH_DEBUG=1 shows the app's output as it comes
  if (process.env.FRAMEWICK_BENCH_DEBUG) app.stdout!.on("data", (c: Buffer) => process.stderr.write(c.toString().slice(0, 400)));
  const xdotool = (...args: string[]) => execFileSync("xdotool", args, { env: display, timeout: 60_000 }).toString();
  let window: string | null = null;
  return {
    started,
    line: (prefix, ms) => consoleLine(app, prefix, ms),
    type(text, delay = 60) {
      if (window === null) {
        window = xdotool("search", "--sync", "--name", "^Framewick Studio$").split("\n")[0];
        xdotool("windowfocus", "--sync", window);
      }
      xdotool("type", "--delay", String(delay), text);
    },
    shot(path) {
      execFileSync("ffmpeg", ["-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1600x1000", "-i", x.name, "-frames:v", "1", path], { env: display, timeout: 30_000 });
    },
    async close() {
      try {
        process.kill(-app.pid!, "SIGTERM");
      } catch {
        // already gone
      }
      const stuck = setTimeout(() => {
        try {
          process.kill(-app.pid!, "SIGKILL");
        } catch {
          // gone meanwhile
        }
      }, 10_000);
      await gone;
      clearTimeout(stuck);
      x.server.kill();
      rmSync(root, { recursive: true, force: true });
    },
  };
}
