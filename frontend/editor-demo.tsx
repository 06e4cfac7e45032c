import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { demoScript } from "./editor/demoScript";
import { EditorDemo } from "./editor/EditorDemo";
import "./styles/script-page.css";
import "./editor-demo.css";
import "./styles/decorations.css";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <EditorDemo initial={demoScript()} />
  </StrictMode>,
);
