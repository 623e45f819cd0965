// Viewports: the render target of a scene seen from a named camera, its clear,
// its copy to the screen, the three-stage render driver and the PCX writer.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "vxscape.h"

// Ties a scene and a named camera to a pixel surface that is drawn into and copied out.
// vxSetRenderStages installs the three stage functions, which both render calls run in the order
// transform, makeFace, doDraw. Neither call clears or shows the surface; vxClearViewport and
// vxBlitViewport are separate steps. A viewport owns its surface and background picture, while
// scene and camera are only pointed at.
ClipRect viewClipRect = {0, 0, 640, 480};

namespace {

RenderStages g_stages;

enum ProfileSection { kRender = 7, kTransform = 8, kMakeFace = 12, kDoDraw = 13 };

void runStage(void (*stage)(Viewport*, int), Viewport* viewport, int mode) {
  if (stage) stage(viewport, mode);
}

// The surface is two rows taller than the view, so a picture of exactly view size passes: 480 rows
// against 482.
bool pictureFits(const Surface* picture, const Surface* surface) {
  return picture->kind == surface->kind && picture->width <= surface->width && picture->height <= surface->height;
}

}  // namespace

void vxSetRenderStages(const RenderStages& stages) { g_stages = stages; }

// The limit on height keeps height + 2 from overflowing. Returns null on a bad size or a failed
// allocation, with nothing left allocated.
Viewport* vxCreateViewport(int32_t id, int32_t width, int32_t height) {
  // The surface carries two spare rows below the view.
  if (width <= 0 || height <= 0 || height > std::numeric_limits<int32_t>::max() - 2) return nullptr;
  auto* viewport = static_cast<Viewport*>(vxAlloc(sizeof(Viewport), ID_VIEWPORT));
  if (!viewport) return nullptr;
  Surface* surface = vxCreateSurface(width, height + 2, kSurfacePixels);
  if (!surface) {
    vxFree(viewport);
    return nullptr;
  }
  vxFillSurface(surface, 0);
  *viewport = Viewport{};
  viewport->id = id;
  viewport->width = width;
  viewport->height = height;
  viewport->clearFlag = 1;
  viewport->surface = surface;
  viewport->clipRight = width - 1;
  viewport->clipBottom = height - 1;
  return viewport;
}

// The background picture is freed too, so one given to vxViewportSetBackground must not be freed
// elsewhere or shared between viewports.
void vxFreeViewport(Viewport* viewport) {
  if (!viewport) return;
  if (viewport->surface) vxFreeSurface(viewport->surface.get());
  if (viewport->background) vxFreeSurface(viewport->background.get());
  vxFree(viewport);
}

void vxViewportSetScene(Viewport* viewport, Scene* scene) { viewport->scene = scene; }
void vxViewportSetCamera(Viewport* viewport, NamedCamera* camera) { viewport->camera = camera; }

void vxViewportSetBackground(Viewport* viewport, Surface* picture, ViewportClearCallback callback) {
  if (picture) viewport->background = picture;
  if (callback) viewport->clearCallback = callback;
}

void vxViewportSetClear(Viewport* viewport, int32_t flag) { viewport->clearFlag = flag; }

void vxClearViewport(Viewport* viewport) {
  Surface* surface = viewport->surface.get();
  if (!surface) return;
  Surface* picture = viewport->background.get();
  // A picture that would not fit the surface is never copied (the copy does not clip).
  if (picture && pictureFits(picture, surface)) {
    const BlitDescriptor blit{surface, 0, 0, picture};
    vxBlitSurface(&blit);
  } else if (viewport->clearCallback) {
    viewport->clearCallback(surface, viewport);
  } else {
    vxFillSurface(surface, viewport->clearColour);
  }
}

void vxClearViewportPart(Viewport* viewport, int32_t whole) {
  Surface* surface = viewport->surface.get();
  if (!surface) return;
  if (whole) {
    vxFillSurface(surface, viewport->clearColour);
    return;
  }
  // With a message window 100 high the band runs from row 370 to the last view row; a view 300
  // high ends at 299, above it, and nothing is filled.
  const int32_t top = std::max(0, 470 - engineProcess.messageWindowHeight), bottom = viewport->height - 1;
  if (top > bottom || viewport->width <= 0) return;  // the band lies below the view
  vxFillRect(surface, 0, top, viewport->width - 1, bottom, viewport->clearColour);
}

void vxBlitViewport(Viewport* viewport, int32_t x, int32_t y) {
  // Passes the view's size and not the surface's, which keeps the two spare rows off the screen.
  if (const Surface* surface = viewport->surface.get())
    vxBlitSurfaceToScreen(surface, x, y, viewport->width, viewport->height);
}

Surface* vxViewportSurface(Viewport* viewport) { return viewport->surface.get(); }

void vxRenderViewport(Viewport* viewport) {
  vxProfileBegin(&renderProfiler, kTransform);
  vxStepRenderFrame();
  runStage(g_stages.transform, viewport, 3);
  vxProfileEnd(&renderProfiler, kTransform);

  vxProfileBegin(&renderProfiler, kMakeFace);
  runStage(g_stages.makeFace, viewport, 1);
  vxProfileEnd(&renderProfiler, kMakeFace);

  vxProfileBegin(&renderProfiler, kDoDraw);
  runStage(g_stages.doDraw, viewport, 2);
  vxProfileEnd(&renderProfiler, kDoDraw);
}

// Same stage order as vxRenderViewport without the profiler sections, but makeFace and doDraw get
// modes 3 and 0 instead of 1 and 2.
void vxRenderViewportPlain(Viewport* viewport) {
  vxStepRenderFrame();
  runStage(g_stages.transform, viewport, 3);
  runStage(g_stages.makeFace, viewport, 3);
  runStage(g_stages.doDraw, viewport, 0);
}

// ---------------------------------------------------------------- PCX

size_t vxEncodePcxRun(const uint8_t* bytes, int count, uint8_t* out) {
  size_t n = 0;
  for (int at = 0; at < count;) {
    const uint8_t value = bytes[at];
    int run = 1;
    while (run < 63 && at + run < count && bytes[at + run] == value) ++run;
    // A count byte is 0xC0 plus the run, so a lone byte of 0xC0 or more needs one as well: 5 5 5
    // C8 becomes C3 5 C1 C8. The limit of 63 keeps the count byte within 0xFF.
    if (run >= 2 || value >= 0xC0) out[n++] = static_cast<uint8_t>(0xC0 + run);
    out[n++] = value;
    at += run;
  }
  return n;
}

void vxWritePcxRun(FILE* file, const uint8_t* bytes, int count) {
  if (count <= 0) return;
  // Worst case is two bytes out for each byte in, when lone values are all 0xC0 or above.
  std::vector<uint8_t> encoded(2 * size_t(count));
  std::fwrite(encoded.data(), 1, vxEncodePcxRun(bytes, count, encoded.data()), file);
}

int vxSavePcx(Viewport* viewport, const char* fileName) {
  const Surface* surface = viewport->surface.get();
  FILE* file = (surface && fileName) ? std::fopen(plat::resolvePath(fileName).c_str(), "wb") : nullptr;
  if (!file) return -1;
  const int32_t w = surface->width, h = surface->height;
  uint8_t header[128] = {10, 5, 1, 8};
  auto put16 = [&header](int at, int32_t v) {
    header[at] = static_cast<uint8_t>(v);
    header[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  // The header stores the last column and row, not the size. The height is the surface's, so the
  // spare rows are saved too: a 480-row view writes 482 rows and stores 481.
  put16(8, w - 1);
  put16(10, h - 1);
  put16(12, 100);
  put16(14, 100);
  header[65] = 1;
  put16(66, w);
  put16(68, 1);
  std::fwrite(header, 1, sizeof header, file);
  // Rows are taken as 8-bit, w bytes each, from the start of the pixels.
  const uint8_t* pixels = surface->pixels();
  for (int32_t r = 0; r < h; ++r) vxWritePcxRun(file, pixels + size_t(r) * w, w);
  uint8_t palette[1 + 768] = {12};
  for (int i = 0; i < 256; ++i) {
    // Each colour is split lowest byte first; without a system palette the table is all black.
    const uint32_t c = systemPalette ? static_cast<uint32_t>(systemPalette->colours[i]) : 0;
    palette[1 + 3 * i] = static_cast<uint8_t>(c);
    palette[2 + 3 * i] = static_cast<uint8_t>(c >> 8);
    palette[3 + 3 * i] = static_cast<uint8_t>(c >> 16);
  }
  std::fwrite(palette, 1, sizeof palette, file);
  return std::fclose(file);
}
