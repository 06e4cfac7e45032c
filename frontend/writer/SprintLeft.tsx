// The time left in a running sprint, drawn again each second on its own: the second draws nothing
// else in the window.
import { useEffect, useState } from "react";
import type { Sprint } from "./writingSession";

export function SprintLeft({ sprint, text }: { sprint: Sprint; text: (ms: number) => string }) {
  const [t, setT] = useState(Date.now);
  useEffect(() => {
    setT(Date.now());
    const timer = setInterval(() => setT(Date.now()), 1_000);
    return () => clearInterval(timer);
  }, [sprint]);
  return <>{text(Math.max(0, sprint.endsAt - t))}</>;
}
