// The guided tour's steps through the window's frame, in order.
import type { TourStep } from "./tour";
import { glyphHint } from "../app/menus";
import { platformWords } from "../model/platformWords";

/** A step's key hint in this platform's words: "⌘1 to ⌘7" reads "Ctrl+1 to Ctrl+7" off a Mac. */
export function tourKeyText(text: string, mac: boolean): string {
  if (mac) return text;
  return text.replace(/⇧ Enter/g, "Shift+Enter").replace(/[⌃⌥⇧⌘]+[^\s⌃⌥⇧⌘]+/g, (keys) => glyphHint(keys, false));
}

interface TourHost {
  /** Leaves focus mode and shows the script. */
  showScript(): void;
  native: boolean;
  mac: boolean;
}

export function frameTourSteps({ showScript, native, mac }: TourHost): TourStep[] {
  const keys = (...list: string[]) => list.map((k) => tourKeyText(k, mac));
  const here = platformWords(mac);
  return [
    {
      title: "Welcome to Framewick Studio",
      body: "One calm place to write a script and carry it through planning, the shoot and post. This takes about two minutes, and you can stop whenever you like.",
    },
    {
      target: ".sidebar .side-group",
      title: "Four stages",
      body: "Write, Plan, Shoot and Post. Everything lives under one of them, in the order a production happens.",
      before: showScript,
    },
    {
      target: ".pm-paper, .spot-editor",
      title: "The page",
      body: "Type straight onto the page. Tab changes the kind of line you're on. Enter starts the next one the way scripts flow: after a line of dialogue, the other speaker is ready for you.",
      keys: keys("Tab", "Enter", "⇧ Enter for a new line"),
      before: showScript,
    },
    {
      target: ".element-bar",
      title: "Line types",
      body: "Pick a line type here or with a shortcut. Type a name, a colon and a line as action, like LENA: Over here, and it becomes a character and dialogue.",
      keys: keys("⌘1 to ⌘7", "⌘D dual dialogue"),
      before: showScript,
    },
    {
      target: ".scene-cards",
      title: "Your scenes",
      body: "Every scene as a card, with its length in eighths of a page. Click one to go straight there.",
      before: showScript,
    },
    {
      target: ".details",
      title: "The scene you're in",
      body: "Its cast, shoot day and tagged props, plus a note to yourself for next time you sit down.",
      before: showScript,
    },
    {
      target: ".jump-btn",
      title: "Jump to anything",
      body: "Scenes, characters, places and every command, from one search box.",
      keys: keys("⌘K"),
    },
    {
      target: ".topbar .menu-wrap",
      title: "Open, revise, export",
      body:
        "Open a script from PDF, Final Draft, Word, Fountain and more, or just drop the file on the window. Lock pages and start colored revisions when the script goes out." +
        (native ? ` The same commands are in the ${here.menuBar}.` : ""),
      keys: keys("⌘O open", "⌘P PDF", "⌘F find"),
      before: showScript,
    },
    {
      target: ".focus-btn",
      title: "Focus",
      body: "When it's time to just write: the Night desk, a sprint timer and soft sound. Escape brings you back.",
      keys: keys("⇧⌘F"),
      before: showScript,
    },
    {
      target: ".statusbar",
      title: "Quiet reassurance",
      body: "Saved status, today's words and a gentle goal, ideas parked for later, and format checks that wait until you ask for them.",
    },
    {
      target: ['[data-stage="Plan"]', '[data-stage="Shoot"]', '[data-stage="Post"]'].map((s) => `.sidebar .side-group${s}`).join(", "),
      title: "From page to production",
      body: "Breakdown, stripboard, shot list, storyboards, budget, call sheets and post. They all read from the script, so a change on the page shows up everywhere.",
    },
    {
      target: ".light-switch",
      title: "Day and night",
      body: `Warm paper by day, a dim desk at night, or follow your ${here.desktop}.`,
    },
  ];
}
