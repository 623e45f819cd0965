// The seam between the editor's windows and the landscape: the layer
// clipboard, the refresh wrappers of the tool and main windows, and the map
// view's landscape tools (modes 10 to 14 and the right-button pick).
#pragma once

#include <cstdint>

#include "LandscapeCommon.h"

namespace land {

struct OwnClipboardLayer {
  int copied = 0;
  TracedArray<int16_t> lpData;    // the copied rectangle
  TracedArray<int16_t> lpBuffer;  // what the floating paste covers
};
struct OwnClipboard {
  OwnClipboardLayer layer[4];
  int width = 0, height = 0;
  int originX = 0, originY = 0;
  int mapWidth = 0, mapHeight = 0;  // the map the cells were copied from
};
extern OwnClipboard g_clipboard;

void CopyToOwnClipboard(int x0, int y0, int x1, int y1);
// False when there is nothing to paste or the paste does not fit the map.
bool BeginPasteFromOwnClipboard();
void MovePasteSelection(int x, int y);
void DropOwnClipboard();
void MarkLayerChanged(int layer);
void RecalcCombinationsIfDirty();
void RefreshLayer0View();
void RefreshLayer1View();
void RefreshLayer2View();
void RefreshLayer3View();
void RefreshShading();

// The map view's landscape modes, in map units (16 per cell, with the border).
constexpr int kModePaintGround = 10, kModeSelectArea = 11, kModeDrawLine = 12, kModeFilledRect = 13,
              kModePickTexture = 14;
struct LandscapeMouse {
  bool held = false;
  int lineStartX = 0, lineStartY = 0, lineEndX = 0, lineEndY = 0;
  int selection[4] = {};     // SelectionRect corners
  int grabX = 0, grabY = 0;  // grab offset of a moved paste
  bool newSelection = true;  // map cursor 4: outside the selection

  void Down(int mode, int mx, int my);
  void Move(int mode, int mx, int my);
  void Up(int mode);
  void Click(int mode, int mx, int my);
  void RightButton(int mx, int my);
};
extern LandscapeMouse g_landscapeMouse;

}  // namespace land
