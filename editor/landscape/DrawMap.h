// The landscape part of the 2-D map: every pixel looks up its cell and texel,
// mixes overlay and object thumbnail, darkens by the cell's shading, and goes
// into the map window's picture. The map-bitmap export renders through the
// same routine.
#pragma once

#include <cstdint>

#include "bmp.h"

namespace land {

extern DibImage MapWindowBitmap;  // the map window's picture (16 bits)

// Arguments in map units (16 per cell, from the inner area's corner).
void DrawMap(int destX, int destY, int destWidth, int mapHeightSpan, int mapWidthSpan, int mapTop, int mapLeft,
             int destHeight);

// The map-bitmap export's request: render the whole inner area at p pixels
// per cell and hand it to WriteMapBitmap.
extern bool g_mapExportFlag;
extern int g_mapExportPixels;

// The floating paste's rectangle in map units (cells x 16); drawn as a frame.
struct PasteSelection {
  bool active = false;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
extern PasteSelection g_pasteSelection;

}  // namespace land
