declare module "libheif-js/libheif-wasm/libheif-bundle.mjs" {
  const makeLibrary: (options?: object) => unknown;
  export default makeLibrary;
}
