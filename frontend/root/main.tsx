// The page's start-up: mark the Mac window chrome, open the encrypted storage and load the script's
// typeface, wait for both (laying out a sample of the first frame meanwhile), then render the application.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App, projectLoadedMark } from "./App";
import { installSecretStore } from "../sync/secrets";
import { isNativeApp, markReady, nativeSecrets } from "../app/native";
import { loadStoredPart, isStale } from "../app/persistence";
import { openSecureStorage } from "../app/secureStorage";
import { loadScriptFonts } from "../app/scriptFonts";
import { loadStartingProject } from "../app/startup";
import { installWindowDrag } from "../app/windowDrag";
import { warmUpLayout } from "./warmUp";

async function start(): Promise<void> {
  if (isNativeApp() && /mac/i.test(navigator.userAgent)) document.documentElement.setAttribute("data-native", "mac");
  if (isNativeApp()) installSecretStore(nativeSecrets);
  const ready = Promise.all([openSecureStorage(), loadScriptFonts()]);
  warmUpLayout();
  await ready;
  const project = loadStartingProject({ loadStoredPart, isStale });
  performance.mark(projectLoadedMark);
  installWindowDrag();
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <App start={project} />
    </StrictMode>,
  );
  markReady();
}

void start();
