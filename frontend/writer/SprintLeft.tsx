// The time left in a running sprint, drawn again each second on its own: the second draws nothing
// else in the window.
import { useEffect, useState } from "react";
import type { Sprint } from "./writingSession";

export function SprintLeft({ sprint, text, now = Date.now }: { sprint: Sprint; text: (ms: number) => string; now?: () => number }) {
  const [t, setT] = useState(now);
  useEffect(() => {
    setT(now());
    const timer = setInterval(() => setT(now()), 1_000);
    return () => clearInterval(timer);
  }, [sprint, now]);
  return <>{text(Math.max(0, sprint.endsAt - t))}</>;
}
