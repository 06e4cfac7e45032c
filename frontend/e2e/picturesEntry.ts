// The picture helpers on the page's global object, for the browser test of pictures.
import { downscalePictures } from "../production-ui/shared/pictures";

Object.assign(globalThis, { downscalePictures });
