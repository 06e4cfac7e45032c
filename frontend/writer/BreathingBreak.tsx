// One calm minute: breathe in, hold, breathe out, hold, four seconds each, sixteen steps.
import { useEffect, useRef, useState } from "react";
import { useEscapeCapture } from "./useEscapeCapture";

const phases = ["Breathe in", "Hold", "Breathe out", "Hold"] as const;
const steps = 16;
const stepMs = 4_000;

export function BreathingBreak({ onDone }: { onDone: () => void }) {
  const [step, setStep] = useState(0);
  const done = useRef(onDone);
  done.current = onDone;
  useEffect(() => {
    const timer = setInterval(() => setStep((s) => s + 1), stepMs);
    return () => clearInterval(timer);
  }, []);
  useEscapeCapture(() => done.current());
  useEffect(() => {
    if (step >= steps) done.current();
  }, [step]);
  const phase = phases[step % 4];
  return (
    <div className="breathing" role="dialog" aria-label="Breathing break" onClick={() => done.current()}>
      <div className={`breathing-circle phase-${step % 4}`} aria-hidden="true" />
      <p className="breathing-phase" aria-live="polite">
        {phase}
      </p>
      <p className="breathing-left">{Math.max(0, (steps - step) * 4)} seconds · click or press Esc to return</p>
    </div>
  );
}
