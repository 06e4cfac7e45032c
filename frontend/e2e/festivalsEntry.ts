// The festival list alone on a page, over a production kept in the page, for its browser test.
import "./processShim";
import { createElement, useState } from "react";
import { createRoot } from "react-dom/client";
import type { Production } from "../production/production";
import { FestivalList } from "../production-ui/post/FestivalList";

function Harness({ start }: { start: Production }) {
  const [production, setProduction] = useState(start);
  (globalThis as { production?: Production }).production = production;
  return createElement(
    "div",
    { className: "production-screen" },
    createElement(FestivalList, { production, onProduction: (u) => setProduction((p) => u(p)), projectTitle: "Rain" }),
  );
}

Object.assign(globalThis, {
  mountFestivals: (start: Production) => {
    const host = document.createElement("div");
    document.body.append(host);
    createRoot(host).render(createElement(Harness, { start }));
  },
});
