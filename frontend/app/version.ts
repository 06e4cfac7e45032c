// The version this front end was built for.
export const appVersion = "0.2.1";
