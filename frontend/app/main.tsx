import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { invoke, isNativeApp } from "./native";

function Shell() {
  const [where, setWhere] = useState(isNativeApp() ? "Connecting to the app…" : "Running in the browser");
  useEffect(() => {
    if (!isNativeApp()) return;
    invoke<string>("app_version").then(
      (v) => setWhere(`Framewick Studio ${v}`),
      (e) => setWhere(String(e)),
    );
  }, []);
  return (
    <main>
      <h1>Framewick Studio</h1>
      <p id="host-status">{where}</p>
    </main>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Shell />
  </StrictMode>,
);
