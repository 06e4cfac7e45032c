// A place that fails on demand inside the places' boundary, with a field outside it, for its browser test.
import "./processShim";
import { useState } from "react";
import { createRoot } from "react-dom/client";
import { PlaceBoundary } from "../ui/PlaceBoundary";
import "../styles/app.css";

const failing = { now: true };

function Sheet() {
  if (failing.now) throw new Error("The sheet's list is not a list.");
  return <p>The sheet</p>;
}

function Harness() {
  const [place, setPlace] = useState("breakdown");
  const [text, setText] = useState("Kept words");
  return (
    <div>
      <input aria-label="Outside" value={text} onChange={(e) => setText(e.target.value)} />
      <button type="button" onClick={() => setPlace(place === "breakdown" ? "script" : "breakdown")}>Switch</button>
      <PlaceBoundary place={place} title={place === "breakdown" ? "Breakdown" : "Script"}>
        {place === "breakdown" ? <Sheet /> : <p>The page</p>}
      </PlaceBoundary>
    </div>
  );
}

Object.assign(globalThis, {
  mountPlace: () => {
    const host = document.createElement("div");
    document.body.append(host);
    createRoot(host).render(<Harness />);
  },
  mendPlace: () => void (failing.now = false),
});
