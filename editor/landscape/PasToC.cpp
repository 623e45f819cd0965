/*
 * Copies a rectangle of landscape cells into a clipboard, floats it over the map as a paste, and
 * turns mouse actions in the map view into painting, selecting and pasting. Mouse input arrives in
 * map units, 16 to a cell, and the clipboard works in whole cells. A finished selection fills the
 * clipboard, beginning a paste activates the shared paste rectangle, and each move then lifts the
 * paste off its old place and sets it on the new one. A move does nothing unless a paste has begun
 * on a map of the same size as the one copied from. The moved cells are written straight into the
 * layers, so ending a paste needs no further step.
 */
#include "PasToC.h"

#include <algorithm>

#include "DrawMap.h"
#include "Generator.h"
#include "LoadLandscape.h"
#include "TexturSelektor.h"

namespace land {

OwnClipboard g_clipboard;
LandscapeMouse g_landscapeMouse;

namespace {

constexpr const char* kSource = "PasToC.cpp";
constexpr int16_t kBufferFill[4] = {1, 0, 16, 0};
// Value per layer that counts as a hole in the copied cells: when the paste is laid down, such
// cells leave the map beneath untouched.
constexpr int16_t kEmptyValue[4] = {0, 0, 16, 0};
const char* const kDataName[4] = {"OwnClipboard.lpData[0]", "OwnClipboard.lpData[1]", "OwnClipboard.lpData[2]",
                                  "OwnClipboard.lpData[3]"};
const char* const kBufferName[4] = {"OwnClipboard.lpBuffer[0]", "OwnClipboard.lpBuffer[1]",
                                    "OwnClipboard.lpBuffer[2]", "OwnClipboard.lpBuffer[3]"};

// Layer 1 falls to the default and is never copied, so its copied flag stays 0 and the paste loops
// pass over it.
bool Chosen(int layer) {
  switch (layer) {
    case 0: return g_controls.cbCopyLayer0;
    case 2: return g_controls.cbCopyLayer2;
    case 3: return g_controls.cbCopyLayer3;
    default: return false;
  }
}

// The clipboard's cells belong to the map they came from.
bool ClipboardFitsMap() {
  return g_clipboard.mapWidth == MapWidth() && g_clipboard.mapHeight == MapHeight() && g_clipboard.width > 0 &&
         g_clipboard.height > 0;
}

// Origin and clipboard size are in cells. Cells outside the layer are skipped, so a rectangle may
// hang over the edge. With neither write set nor a target in into, nothing happens.
void Exchange(TTextureLayer& layer, int ox, int oy, const TracedArray<int16_t>& from, bool write, bool skipEmpty,
              int16_t empty, TracedArray<int16_t>* into) {
  const OwnClipboard& c = g_clipboard;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      if (!layer.has(ox + x, oy + y)) continue;
      uint64_t i = static_cast<uint64_t>(y) * c.width + x;
      // The layer is read before it is written, so one call could save a cell and replace it. From
      // and into may be the same array as long as write is false, as MovePasteSelection does when
      // it saves the ground.
      if (into) (*into)[i] = layer.at(ox + x, oy + y);
      if (write && !(skipEmpty && from[i] == empty)) layer.at(ox + x, oy + y) = from[i];
    }
}

}  // namespace

// Leaves the layers alone: a paste that is floating when the clipboard is dropped stays in the map
// where it last stood.
void DropOwnClipboard() {
  for (auto& l : g_clipboard.layer) {
    l.lpData.reset();
    l.lpBuffer.reset();
    l.copied = 0;
  }
  g_clipboard.width = g_clipboard.height = 0;
  g_pasteSelection.active = false;
}

void CopyToOwnClipboard(int x0, int y0, int x1, int y1) {
  DropOwnClipboard();
  // From here on the corners are cells, and the right and lower ones are exclusive. A drag from x
  // 32 to x 80 gives cells 2 to 5, so width 3 with columns 2, 3 and 4.
  x0 /= 16;
  y0 /= 16;
  x1 /= 16;
  y1 /= 16;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, MapWidth());
  y1 = std::min(y1, MapHeight());
  OwnClipboard& c = g_clipboard;
  // A click without a drag has equal corners and ends here, with the old clipboard already
  // dropped.
  if (x1 <= x0 || y1 <= y0) return;
  c.width = x1 - x0;
  c.height = y1 - y0;
  c.mapWidth = MapWidth();
  c.mapHeight = MapHeight();
  uint64_t cells = static_cast<uint64_t>(c.width) * c.height;
  for (int i = 0; i < 4; ++i) {
    if (!Chosen(i)) continue;
    OwnClipboardLayer& l = c.layer[i];
    // If either array can't be had, the whole clipboard is dropped, so a half-copied set of layers
    // is never offered for pasting.
    if (!l.lpBuffer.allocate(cells, kSource, kBufferName[i], "void") || !l.lpData.allocate(cells, kSource, kDataName[i], "void")) {
      DropOwnClipboard();
      return;
    }
    for (uint64_t k = 0; k < cells; ++k) l.lpBuffer[k] = kBufferFill[i];
    Exchange(Layers[i], x0, y0, l.lpData, false, false, 0, &l.lpData);
    l.copied = 1;
  }
  c.originX = x0;
  c.originY = y0;
}

bool BeginPasteFromOwnClipboard() {
  OwnClipboard& c = g_clipboard;
  // An empty clipboard has width 0 and fails the same test, so the report is limited to cells that
  // really were copied.
  if (!ClipboardFitsMap()) {
    if (c.width > 0) Report("Paste", "the copied cells belong to a map of another size; dropped");
    DropOwnClipboard();
    return false;
  }
  // MovePasteSelection keeps 4 cells free on each side, so a paste may be at most 8 cells smaller
  // than the map; otherwise its clamping range would be empty.
  if (c.width > MapWidth() - 8 || c.height > MapHeight() - 8) {
    Report("Paste", "a %dx%d paste does not fit the map", c.width, c.height);
    return false;
  }
  bool any = false;
  for (auto& l : c.layer) {
    if (!l.copied) continue;
    // The first move writes lpBuffer back at the origin. Filling it with the copied cells makes
    // that move leave them there, so an earlier paste of the same clipboard is not taken away
    // again.
    std::memcpy(l.lpBuffer.data(), l.lpData.data(), l.lpData.size() * sizeof(int16_t));
    any = true;
  }
  if (!any) return false;
  g_pasteSelection = {true, c.originX * 16, c.originY * 16, (c.originX + c.width) * 16, (c.originY + c.height) * 16};
  return true;
}

void MovePasteSelection(int x, int y) {
  OwnClipboard& c = g_clipboard;
  if (!ClipboardFitsMap() || !g_pasteSelection.active) return;
  x /= 16;
  y /= 16;
  // On a map 256 cells wide, a paste 20 wide can have its left edge from 4 to 232.
  x = std::max(4, std::min(x, MapWidth() - c.width - 4));
  y = std::max(4, std::min(y, MapHeight() - c.height - 4));
  g_pasteSelection = {true, x * 16, y * 16, (x + c.width) * 16, (y + c.height) * 16};
  for (int i = 0; i < 4; ++i) {
    OwnClipboardLayer& l = c.layer[i];
    if (!l.copied) continue;
    MarkLayerChanged(i);
    // The order of the three calls matters. First the covered cells go back to the old place, then
    // the cells at the new place are saved, then the paste is written. Saving before restoring
    // would pick up the paste's own cells wherever the two places overlap, and they would be left
    // behind on the next move.
    Exchange(Layers[i], c.originX, c.originY, l.lpBuffer, true, false, 0, nullptr);
    Exchange(Layers[i], x, y, l.lpBuffer, false, false, 0, &l.lpBuffer);
    Exchange(Layers[i], x, y, l.lpData, true, true, kEmptyValue[i], nullptr);
  }
  // The next move restores at this origin, so it has to follow the paste each time.
  c.originX = x;
  c.originY = y;
}

void MarkLayerChanged(int layer) {
  if (layer == 0 || layer == 2 || layer == 3) Layers[layer].changed = 1;
}

// The flag is cleared only after the calculation, so repeated calls cost nothing until layer 0 is
// marked again.
void RecalcCombinationsIfDirty() {
  if (!Layer0.changed) return;
  CalcCombinations();
  Layer0.changed = 0;
}

namespace {
void RefreshLayerView() {
  RedrawMap(1);
  if (g_hooks.refreshPalette) g_hooks.refreshPalette();
}
}  // namespace

void RefreshLayer0View() { RefreshLayerView(); }
void RefreshLayer1View() { RefreshLayerView(); }
void RefreshLayer2View() { RefreshLayerView(); }
void RefreshLayer3View() { RefreshLayerView(); }

void RefreshShading() {
  CalcHeightBandShading();
  RedrawMap(1);
}

// ---------------------------------------------------------------- map modes

void LandscapeMouse::Down(int mode, int mx, int my) {
  switch (mode) {
    case kModePaintGround:
      held = true;
      PaintTextureLine(mx / 16, my / 16, 0, 0);
      break;
    case kModeSelectArea:
      // A press inside the active paste, edges included, grabs it; a press elsewhere starts a new
      // selection.
      newSelection = !(g_pasteSelection.active && mx >= g_pasteSelection.x0 && mx <= g_pasteSelection.x1 &&
                       my >= g_pasteSelection.y0 && my <= g_pasteSelection.y1);
      if (newSelection) {
        selection[0] = selection[2] = mx / 16 * 16;
        selection[1] = selection[3] = my / 16 * 16;
      } else {
        // The offset keeps the paste from jumping to the pointer. With its left edge at 160 and a
        // press at 170, the offset is 10; moving to 202 then asks for 192, which is cell 12.
        grabX = mx - g_pasteSelection.x0;
        grabY = my - g_pasteSelection.y0;
      }
      held = true;
      break;
    case kModeDrawLine:
    case kModeFilledRect:
      // Snaps to the middle of the cell: 75 becomes 4 * 16 + 8 = 72.
      lineStartX = lineEndX = mx / 16 * 16 + 8;
      lineStartY = lineEndY = my / 16 * 16 + 8;
      held = true;
      break;
    default:
      break;
  }
}

void LandscapeMouse::Move(int mode, int mx, int my) {
  if (!held) return;
  switch (mode) {
    case kModePaintGround:
      PaintTextureLine(0, 0, mx / 16, my / 16);
      RedrawMap(1);
      break;
    case kModeSelectArea:
      if (newSelection) {
        selection[2] = mx / 16 * 16;
        selection[3] = my / 16 * 16;
      } else {
        MovePasteSelection(mx - grabX, my - grabY);
        RedrawMap(1);
      }
      break;
    case kModeDrawLine:
    case kModeFilledRect:
      lineEndX = mx / 16 * 16 + 8;
      lineEndY = my / 16 * 16 + 8;
      break;
    default:
      break;
  }
}

// Takes no position, so the end points are those of the last Move. Painted ground and a moved
// paste are already in the layers and need just the redraw.
void LandscapeMouse::Up(int mode) {
  if (!held) return;
  held = false;
  switch (mode) {
    case kModeSelectArea:
      if (newSelection)
        CopyToOwnClipboard(std::min(selection[0], selection[2]), std::min(selection[1], selection[3]),
                           std::max(selection[0], selection[2]), std::max(selection[1], selection[3]));
      break;
    case kModeDrawLine:
      PaintTextureDragLine(lineStartX, lineStartY, lineEndX, lineEndY);
      break;
    case kModeFilledRect:
      PaintTextureRect(lineStartX, lineStartY, lineEndX, lineEndY);
      break;
    default:
      break;
  }
  RedrawMap(1);
}

void LandscapeMouse::Click(int mode, int mx, int my) {
  if (mode == kModePickTexture) PickTextureAtCell(mx / 16, my / 16);
}

void LandscapeMouse::RightButton(int mx, int my) { PickTextureAtCell(mx / 16, my / 16); }

}  // namespace land
