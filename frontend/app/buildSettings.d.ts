// Settings a build carries, given as VITE_* variables when the front end is built.
interface ImportMetaEnv {
  /** The cloud deployment that feedback goes to; empty in builds that send none. */
  readonly VITE_FEEDBACK_ADDRESS?: string;
  /** "1" in test builds: a loopback stand-in of the cloud also counts as set up. */
  readonly VITE_FEEDBACK_LOOPBACK?: string;
  /** Test builds only: one loopback stand-in for the forecast and place look-ups. */
  readonly VITE_FRAMEWICK_TEST_WEATHER_ORIGIN?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
