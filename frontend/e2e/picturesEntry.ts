// The picture helpers on the page's global object, for the browser test of pictures.
import { downscalePictures } from "../production-ui/pictures";

Object.assign(globalThis, { downscalePictures });
