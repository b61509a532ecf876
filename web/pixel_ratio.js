// The pixels the page draws per CSS pixel: the screen's own, but no more than
// two. A phone at three (a 390x844 viewport) would otherwise fill 1170x2532
// pixels a frame, more than twice what two fills, for a picture the eye
// hardly tells from it at arm's length; the canvas is stretched to the page
// by the browser. SDL asks this when it sizes the canvas and reports the DPI.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function () {
    var ratio = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
    return Math.min(ratio, 2.0);
  },
});
