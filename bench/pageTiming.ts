// Timings taken inside the page, the same in Chromium (through playwright's evaluate) and in the app's
// web view (as the source of a page script): each function runs in the page and uses nothing outside it.

/**
 * From the next input events on, the milliseconds from each to the frame that shows it into
 * `window.keys_`, and to the end of the task that handled it (the page's own work for the key) into
 * `window.work_`; both emptied.
 */
export function watchKeys(): void {
  const w = window as unknown as { keys_: number[]; work_: number[]; keyWatch_?: boolean };
  w.keys_ = [];
  w.work_ = [];
  if (w.keyWatch_) return;
  w.keyWatch_ = true;
  document.addEventListener(
    "input",
    (e) => {
      const at = e.timeStamp;
      setTimeout(() => w.work_.push(performance.now() - at), 0);
      requestAnimationFrame(() => setTimeout(() => w.keys_.push(performance.now() - at), 0));
    },
    true,
  );
}

/** From the script, milliseconds from a place tab's click to the frame after `ready` is drawn. */
export async function timePlaceOpen([title, ready]: readonly [string, string]): Promise<number> {
  const tabs = () => [...document.querySelectorAll<HTMLButtonElement>('nav[aria-label="Project"] button')];
  tabs().find((b) => b.textContent === "Script")!.click();
  while (!document.querySelector(".pm-paper")) await new Promise((r) => setTimeout(r, 20));
  const tab = tabs().find((b) => b.textContent === title)!;
  const start = performance.now();
  tab.click();
  while (!document.querySelector(ready)) await new Promise((r) => setTimeout(r, 0));
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  return performance.now() - start;
}

/** Chooses the screen's tab named `name`, without waiting for what it draws. */
export function chooseTab(name: string): void {
  [...document.querySelectorAll<HTMLElement>('[role="tab"]')].find((b) => b.textContent === name)!.click();
}
