// The guided tour: a spotlight on each step's target with its card, then three ways to begin.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { cardPosition, cardWidth, markTourDone, moveStep, spotlightRect, type Rect, type TourChoice, type TourStep } from "./tour";
import "../styles/writer-tools.css";

export interface TourProps {
  steps: readonly TourStep[];
  finish: readonly TourChoice[];
  onClose: () => void;
}

export function Tour({ steps, finish, onClose }: TourProps) {
  const [index, setIndex] = useState(() => moveStep(steps, -1, 1, spotlightRect));
  const [spot, setSpot] = useState<Rect | null>(null);
  const [size, setSize] = useState({ w: window.innerWidth, h: window.innerHeight });
  const focus = useRef<HTMLButtonElement>(null);
  const finishing = index >= steps.length;
  const step = finishing ? null : steps[index];

  const end = (then?: () => void) => {
    markTourDone();
    onClose();
    then?.();
  };
  const move = (direction: 1 | -1) => setIndex((i) => moveStep(steps, i, direction, spotlightRect));

  // Each step's before runs when it shows; the spotlight is measured at once, after 120 ms, on resize and any scroll.
  useLayoutEffect(() => {
    step?.before?.();
    const measure = () => {
      setSize({ w: window.innerWidth, h: window.innerHeight });
      setSpot(step?.target ? spotlightRect(step.target) : null);
    };
    measure();
    const timer = setTimeout(measure, 120);
    window.addEventListener("resize", measure);
    window.addEventListener("scroll", measure, true);
    focus.current?.focus();
    return () => {
      clearTimeout(timer);
      window.removeEventListener("resize", measure);
      window.removeEventListener("scroll", measure, true);
    };
  }, [step]);

  const latest = useRef({ finishing, move, end });
  latest.current = { finishing, move, end };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const { finishing: atEnd, move: go, end: stop } = latest.current;
      if (e.key === "Escape") stop();
      else if (e.key === "ArrowRight" || (e.key === "Enter" && !atEnd)) go(1);
      else if (e.key === "ArrowLeft") go(-1);
      // Enter is inert on the finishing card, even on its focused choice: a choice must be pressed.
      else if (e.key !== "Enter") return;
      e.preventDefault();
      e.stopPropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  const lit = finishing ? null : spot;
  const at = cardPosition(lit, size.w, size.h);
  return (
    <div className="tour" role="dialog" aria-modal="true" aria-label="A quick tour of Framewick Studio">
      {lit ? (
        <div className="tour-spot" style={{ left: lit.left, top: lit.top, width: lit.width, height: lit.height }} />
      ) : (
        <div className="tour-dim" />
      )}
      <div className="tour-card" aria-live="polite" style={{ left: at.left, top: at.top, width: cardWidth }}>
        {step ? (
          <>
            <p className="tour-count">
              {index + 1} of {steps.length}
            </p>
            <h2>{step.title}</h2>
            <p>{step.body}</p>
            {step.keys && (
              <p className="tour-keys">
                {step.keys.map((k) => (
                  <kbd key={k}>{k}</kbd>
                ))}
              </p>
            )}
            <div className="tour-actions">
              <button type="button" onClick={() => end()}>
                {index === 0 ? "Skip the tour" : "Done for now"}
              </button>
              {index > 0 && (
                <button type="button" onClick={() => move(-1)}>
                  Back
                </button>
              )}
              <button type="button" className="primary" ref={focus} onClick={() => move(1)}>
                {index === 0 ? "Show me round" : "Next"}
              </button>
            </div>
            <div className="tour-dots" aria-hidden="true">
              {steps.map((_, i) => (
                <span key={i} className={i === index ? "tour-dot current" : "tour-dot"} />
              ))}
            </div>
          </>
        ) : (
          <>
            <h2>You're set</h2>
            <p>Where would you like to start?</p>
            <p className="tour-note">
              The tour is in Help &gt; Show the Tour whenever you want it again. Nothing here is final: Undo takes back any big change.
            </p>
            <div className="tour-choices">
              {finish.map((c, i) => (
                <button key={c.label} type="button" className={i === 0 ? "primary" : undefined} ref={i === 0 ? focus : undefined} onClick={() => end(c.run)}>
                  {c.label}
                </button>
              ))}
            </div>
          </>
        )}
      </div>
    </div>
  );
}
