// The page script of the browser run: exposes the collected tests and sun times.
import { sunTimes } from "../production/sunTimes";
import { runCollectedTests } from "./browserTestApi";

Object.assign(globalThis, { runCollectedTests, sunTimes });
