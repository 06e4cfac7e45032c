// The words the fixed texts use for the computer the app runs on: a Mac's own names there, plain
// desktop words on Linux and in a browser elsewhere. Every text that names the computer, the
// desktop app, the desktop's settings or its keys reads them from here.

export interface PlatformWords {
  mac: boolean;
  /** The computer itself: "this Mac", "another computer". */
  computer: string;
  /** The app installed on it: "the Mac app", "the Framewick Studio desktop app". */
  desktopApp: string;
  /** The desktop the app follows and whose settings it reads: "follows your Mac", "your desktop's settings". */
  desktop: string;
  /** Where the app's menus sit inside the app: "The same commands are in the menu bar." */
  menuBar: string;
  /** What focus mode hides: "hiding the menu bar and Dock". */
  screenBars: string;
  /** How the desktop holds its own notifications: "turn on a Focus in Control Center". */
  quietNotifications: string;
  /** Where voices are added for reading aloud. */
  voiceSettings: string;
  /** The name of the Alt key. */
  optionKey: string;
}

const macWords: PlatformWords = {
  mac: true,
  computer: "Mac",
  desktopApp: "Mac app",
  desktop: "Mac",
  menuBar: "Mac menu bar",
  screenBars: "the menu bar and Dock",
  quietNotifications: "turn on a Focus in Control Center",
  voiceSettings: "System Settings › Accessibility › Spoken Content › System voice › Manage Voices",
  optionKey: "Option",
};

const desktopWords: PlatformWords = {
  mac: false,
  computer: "computer",
  desktopApp: "desktop app",
  desktop: "desktop",
  menuBar: "menu bar",
  screenBars: "the desktop's panels",
  quietNotifications: "turn on Do Not Disturb in your desktop's settings",
  voiceSettings: "your desktop's speech settings",
  optionKey: "Alt",
};

/** Whether the page runs on a Mac, by the browser's platform or else its user-agent text. */
export function onMac(): boolean {
  return typeof navigator !== "undefined" && /Mac/.test(navigator.platform || navigator.userAgent);
}

/** The words of this platform (or of the one asked for). */
export function platformWords(mac = onMac()): PlatformWords {
  return mac ? macWords : desktopWords;
}

/** A fixed hint's keys in this platform's words: "Cmd+Shift+F" reads "Ctrl+Shift+F" off a Mac. */
export function keyWords(text: string, mac = onMac()): string {
  return mac ? text : text.replace(/\bCmd\+/g, "Ctrl+");
}
