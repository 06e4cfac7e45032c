// The script editor in the whole application on the 120-page script of editor.bench.ts, in both engines:
// in the real app (WebKitGTK), keys typed with xdotool into its window on an X server of the benchmark's
// own; in Chromium, the same built front end with the same probe, keys from playwright. The time from
// each key to the reported document and to the painted frame. The app needs its test build
// (build/framewick-studio, which runs a script of the benchmark's in its page), Xvfb and xdotool.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { bench, describe } from "vitest";
import { startAppSite } from "../frontend/e2e/appPage";
import { emptyPrevis, projectFileText } from "../frontend/app/projectFile";
import { paginate } from "../frontend/model";
import { generateScript } from "../frontend/model/generated-scripts";
import { emptyBudget } from "../frontend/production/budget";
import { emptyProduction } from "../frontend/production/production";
import { percentile } from "./model-median";

const binary = join(import.meta.dirname, "..", "build", "framewick-studio");
const keystrokes = 200;
const typed = Array.from({ length: keystrokes }, (_, i) => (i % 6 === 5 ? " " : "a")).join("");

const doc = generateScript({ blocks: 2500, seed: 7 });
const pages = paginate(doc).pages.length;
const target = doc.blocks.find((b, i) => i > doc.blocks.length / 2 && b.type === "dialogue")!;
const project = projectFileText({
  document: doc,
  previs: emptyPrevis(),
  production: emptyProduction(),
  budget: emptyBudget(),
  later: [],
});

// Opens the project as a writer's picked file would, puts the caret at the end of the target line and
// says READY; then times each key: to the editor's first change after it (the editor reports the new
// document in the same task, before the page's change callback runs) and to the next painted frame.
const pageScript = (css: string) => `(async () => {
  const until = async (f, ms = 60000) => {
    const start = Date.now();
    for (;;) {
      const v = f();
      if (v || Date.now() - start > ms) return v;
      await new Promise((r) => setTimeout(r, 20));
    }
  };
  await until(() => document.querySelector(".ProseMirror"));
  await new Promise((r) => setTimeout(r, 500));
  const files = new DataTransfer();
  files.items.add(new File([${JSON.stringify(project)}], "Bench.quillary", { type: "application/json" }));
  const picker = document.querySelector('input[data-picker="open-script"]');
  picker.files = files.files;
  picker.dispatchEvent(new Event("change", { bubbles: true }));
  const line = await until(() => {
    const editor = document.querySelector(".ProseMirror");
    return editor && editor.querySelectorAll("p.block").length >= ${doc.blocks.length} &&
      editor.querySelector('p.block[data-block="${target.id}"]');
  });
  if (!line) return console.log("RESULT " + JSON.stringify({ error: "the script did not open" }));
  const editor = document.querySelector(".ProseMirror");
  line.scrollIntoView({ block: "center" });
  editor.focus();
  const range = document.createRange();
  range.selectNodeContents(line);
  range.collapse(false);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  if (${JSON.stringify(css)}) document.head.append(Object.assign(document.createElement("style"), { textContent: ${JSON.stringify(css)} }));
  await new Promise((r) => setTimeout(r, 1000));
  // Where a key's time goes: one letter added to the line's text and the page laid out again.
  const node = line.lastChild;
  const layouts = [];
  for (let i = 0; i < 21; i++) {
    const t = performance.now();
    node.textContent += "a";
    line.getBoundingClientRect();
    layouts.push(performance.now() - t);
  }
  node.textContent = node.textContent.slice(0, -21);
  line.getBoundingClientRect();
  // The frames of a page where nothing changes: the time between two of them.
  const idleFrames = await new Promise((done) => {
    const at = [];
    const tick = (t) => (at.push(t), at.length < 31 ? requestAnimationFrame(tick) : done(at.slice(1).map((v, i) => v - at[i])));
    requestAnimationFrame(tick);
  });

  const probe = { start: 0, open: false, toReport: [], toFrame: [], toPress: [], handled: [], toTask: [], toAnimation: [] };
  new MutationObserver(() => {
    if (!probe.open) return;
    probe.open = false;
    probe.toReport.push(performance.now() - probe.start);
  }).observe(editor, { subtree: true, childList: true, characterData: true });
  window.addEventListener("keydown", (e) => {
    const start = (probe.start = performance.now());
    probe.open = true;
    window.addEventListener("keypress", () => probe.toPress.push(performance.now() - start), { capture: true, once: true });
    window.addEventListener("keypress", () => probe.handled.push(performance.now() - start), { once: true });
    setTimeout(() => probe.toTask.push(performance.now() - start), 0);
    requestAnimationFrame(() => probe.toAnimation.push(performance.now() - start));
    requestAnimationFrame(() => setTimeout(() => {
      probe.toFrame.push(performance.now() - start);
      if (probe.toFrame.length === ${keystrokes}) {
        console.log("RESULT " + JSON.stringify({ ...probe, layouts, idleFrames, typed: line.textContent.slice(-20) }));
      }
    }, 0));
  }, true);
  console.log("READY");
})().catch((e) => console.log("RESULT " + JSON.stringify({ error: String(e) })));`;

interface Probe {
  error?: string;
  toReport: number[];
  toFrame: number[];
  toPress: number[];
  handled: number[];
  layouts: number[];
  idleFrames: number[];
  toTask: number[];
  toAnimation: number[];
  typed: string;
}


function tool(name: string): boolean {
  try {
    execFileSync("sh", ["-c", `command -v ${name}`], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

/** An X server of the benchmark's own: its display name, once it listens. */
function startXvfb(): Promise<{ name: string; server: ChildProcess }> {
  return new Promise((resolve, reject) => {
    const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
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

// The page as it ships; the same with the script blocks laid out as plain blocks (WebKit lays out every
// block again after a change while they are block formatting contexts of their own); and that in a web
// view drawing without its compositor (on an X server without a GPU the compositor's frames wait for
// software GL), in the app only.
const plainBlocks = ".ProseMirror p.block { display: block !important; }";
const variants: { label: string; css: string; env: Record<string, string> }[] = [
  { label: "", css: "", env: {} },
  { label: ", blocks as plain blocks", css: plainBlocks, env: {} },
  { label: ", blocks as plain blocks, no compositing", css: plainBlocks, env: { WEBKIT_DISABLE_COMPOSITING_MODE: "1" } },
];

function print(engine: string, probe: Probe): void {
  if (probe.error) throw new Error(probe.error);
  const f = (v: number) => v.toFixed(2);
  const q = (values: number[]) => `median ${f(percentile(values, 0.5))} ms, 95th percentile ${f(percentile(values, 0.95))} ms`;
  console.log(
    `keystroke in ${engine}, whole app, ${pages}-page script, ${keystrokes} keys: to the reported document ${q(probe.toReport)}; ` +
      `to the painted frame ${q(probe.toFrame)} (targets: under 8 ms median, under 16 ms at the 95th percentile); ` +
      `of that, the key press's handlers (the editor's transaction and the app's change callback) end after ` +
      `${q(probe.handled)}; one letter added and the page laid out again: median ${f(percentile(probe.layouts, 0.5))} ms; ` +
      `between two frames of the page at rest: median ${f(percentile(probe.idleFrames, 0.5))} ms; ` +
      `the page's next task after the key ${q(probe.toTask)}, its next animation frame ${q(probe.toAnimation)} ` +
      `(the line ends "${probe.typed}")`,
  );
}

async function measureChromium(css: string, label: string): Promise<void> {
  const site = await startAppSite();
  try {
    const page = await site.browser.newPage({ viewport: { width: 1440, height: 900 } });
    const lines: string[] = [];
    let heard: () => void = () => {};
    page.on("console", (m) => {
      lines.push(m.text());
      heard();
    });
    const next = (prefix: string, ms: number) =>
      new Promise<string>((ok, fail) => {
        const timer = setTimeout(() => fail(new Error(`no ${prefix.trim()} from the page`)), ms);
        const look = () => {
          const found = lines.find((l) => l.startsWith(prefix));
          if (found) (clearTimeout(timer), ok(found.slice(prefix.length)));
        };
        heard = look;
        look();
      });
    await page.goto(site.url);
    void page.evaluate(pageScript(css));
    await next("READY", 90_000);
    await page.keyboard.type(typed, { delay: 60 });
    print(`Chromium${label}`, JSON.parse(await next("RESULT ", 60_000)) as Probe);
  } catch (e) {
    console.log(`keystroke in Chromium${label}, whole app: no figures (${String(e)})`);
  } finally {
    await site.close();
  }
}

async function measureWebKit(css: string, label: string, extraEnv: Record<string, string>): Promise<void> {
  if (!existsSync(binary) || !tool("Xvfb") || !tool("xdotool")) {
    console.log("keystroke in the app's web view: skipped (needs build/framewick-studio, Xvfb and xdotool)");
    return;
  }
  const root = mkdtempSync(join(tmpdir(), "framewick-keys-"));
  const x = await startXvfb();
  const display = { ...process.env, DISPLAY: x.name };
  writeFileSync(join(root, "page.js"), pageScript(css));
  // The guided tour counts as seen, so the keys go to the page.
  writeFileSync(join(root, "start.js"), `try { localStorage.setItem("quillary.tour.done", "1"); } catch (e) {}`);
  const app = spawn(binary, [], {
    env: {
      ...display,
      ...extraEnv,
      XDG_DATA_HOME: join(root, "data"),
      XDG_CONFIG_HOME: join(root, "config"),
      XDG_CACHE_HOME: join(root, "cache"),
      NO_AT_BRIDGE: "1",
      FRAMEWICK_TEST_START_SCRIPT: join(root, "start.js"),
      FRAMEWICK_TEST_PAGE_SCRIPT: join(root, "page.js"),
      // No keychain: the benchmark stores nothing.
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(root, "no-bus")}`,
    },
    stdio: ["ignore", "pipe", "pipe"],
    detached: true,
  });
  try {
    const result = consoleLine(app, "RESULT ", 180_000);
    await Promise.race([consoleLine(app, "READY", 90_000), result]);
    const xdotool = (...args: string[]) => execFileSync("xdotool", args, { env: display, timeout: 60_000 }).toString();
    const window = xdotool("search", "--sync", "--name", "^Framewick Studio$").split("\n")[0];
    xdotool("windowfocus", "--sync", window);
    xdotool("type", "--delay", "60", typed);
    print(`the app's web view (WebKitGTK)${label}`, JSON.parse(await result) as Probe);
  } catch (e) {
    console.log(`keystroke in the app's web view${label}: no figures (${String(e)})`);
  } finally {
    try {
      process.kill(-app.pid!, "SIGTERM");
    } catch {
      // already gone
    }
    x.server.kill();
    rmSync(root, { recursive: true, force: true });
  }
}

for (const { css, label, env } of variants) {
  await measureWebKit(css, label, env);
  if (Object.keys(env).length === 0) await measureChromium(css, label);
}

describe("script editor in the whole app", () => {
  bench("keystrokes measured above", () => {}, { iterations: 1, time: 0 });
});
