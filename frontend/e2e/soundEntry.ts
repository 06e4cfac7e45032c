// The sound module put on the page for the sound tests.
import { buildAmbient, fadeOut, ringBell } from "../writer/sound";

(window as unknown as { sound: unknown }).sound = { buildAmbient, fadeOut, ringBell };
