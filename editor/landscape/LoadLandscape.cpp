/*
 * Keeps the edited map in memory: two bitmaps, a shading buffer and four layers of one int16 per
 * cell. LoadHeightmap comes first, because the height bitmap sets the map size and the layers are
 * sized to it; LoadLayers then fills those layers from a file and SaveLayers writes them back.
 * Painting picks a target layer from the palette state, then goes through a pen whose position
 * lasts between calls, so a line continues from the last press or line end. The changed flags on
 * the layers tie painting, loading and saving together.
 */
#include "LoadLandscape.h"

#include <sys/stat.h>

#include <cmath>
#include <ctime>

#include "FinalData.h"
#include "Generator.h"
#include "DrawMap.h"
#include "ObjBlkUnit.h"
#include "PasToC.h"
#include "TexturSelektor.h"
#include "platform/Platform.h"

namespace land {

TTextureLayer Layers[4];
TTextureLayer& Layer0 = Layers[0];
TTextureLayer& Layer1 = Layers[1];
TTextureLayer& Layer2 = Layers[2];
TTextureLayer& Layer3 = Layers[3];
DibImage HeightMap;
DibImage ScanImage;
DibImage MapViewImage;
TracedArray<uint8_t> lpMapShading;
int16_t ShadeRampRed[16 * 64], ShadeRampGreen[16 * 64], ShadeRampBlue[16 * 64];

namespace {

constexpr const char* kSource = "LoadLandscape.cpp";
const char* const kLayerVariable[4] = {"Layer0.lpTexturIndex", "Layer1.lpTexturIndex", "Layer2.lpTexturIndex",
                                       "Layer3.lpTexturIndex"};

// Pen position in cells, set by PenDown and moved to the end point by LineTo. It is whole between
// calls and carries fractions only while a line is being drawn.
float g_penX = 0, g_penY = 0;
// Refilled by each LineTo and left alone by PenDown. A cell can appear twice in a row, once as a
// corner cell and again as the next step's own cell.
std::vector<std::pair<int, int>> g_stroke;

void SetAllChanged(uint8_t value) {
  for (auto& layer : Layers) layer.changed = value;
}

void ReplaceFirst(std::string& s, const std::string& what, const std::string& with) {
  size_t at = s.find(what);
  if (at != std::string::npos) s.replace(at, what.size(), with);
}

// Values a layer may hold; others come from damaged files and are reset.
int16_t CheckedLayerValue(int layer, int16_t v) {
  switch (layer) {
    case 0: return (v >= 0 && v <= 15) || v == kNoBaseTexture ? v : kNoBaseTexture;
    case 3: return v >= 0 && v <= 255 ? v : 0;
    // Layers 1 and 2 pass unchanged here; LoadLayers runs the two Validate calls once both are
    // filled.
    default: return v;
  }
}

}  // namespace

int AllocTextureLayer(TTextureLayer& layer, int width, int height, int16_t fill) {
  // A layer that already has this size keeps its contents and is not refilled, so loading another
  // height map of equal size preserves what was painted.
  if (layer.lpTexturIndex && layer.width == width && layer.height == height) return 1;
  int index = static_cast<int>(&layer - Layers);
  const char* variable = index >= 0 && index < 4 ? kLayerVariable[index] : "Dest->lpTexturIndex";
  layer.lpTexturIndex.reset();
  // The size is zeroed before allocating and set again only after success. If allocation fails,
  // has() therefore rejects every cell instead of trusting a stale size.
  layer.width = layer.height = 0;
  // An empty map is not an error: the layer stays without cells and the call reports success.
  if (width <= 0 || height <= 0) return 1;
  if (!layer.lpTexturIndex.allocate(static_cast<uint64_t>(width) * height, kSource, variable, "int16")) return 0;
  for (uint64_t i = 0; i < layer.lpTexturIndex.size(); ++i) layer.lpTexturIndex[i] = fill;
  layer.width = width;
  layer.height = height;
  return 1;
}

void GetMapSize(int& width, int& height) {
  width = MapWidth();
  height = MapHeight();
}

void BuildShadingRamps() {
  const auto& d = g_desktop;
  for (int level = 0; level < 16; ++level)
    for (int c = 0; c < 64; ++c) {
      // Scales the channel value linearly: level 15 keeps c, level 0 gives black, and c = 40 at
      // level 6 gives 240 / 15 = 16. The mask below cuts off bits that do not fit the channel.
      int v = c * level / 15;
      ShadeRampRed[level * 64 + c] = static_cast<int16_t>((v << d.red.shift) & d.red.mask);
      ShadeRampGreen[level * 64 + c] = static_cast<int16_t>((v << d.green.shift) & d.green.mask);
      ShadeRampBlue[level * 64 + c] = static_cast<int16_t>((v << d.blue.shift) & d.blue.mask);
    }
}

// Accepts either bitmap of a pair and derives the other's name from it. The path is lower-cased
// first, so the search finds the ending however it was written.
void LoadHeightmap(const std::string& path) {
  BusyCursor(1);
  std::string lower = Lower(path);
  std::string heightName = lower, scanName = lower;
  if (lower.find("scan.bmp") != std::string::npos) {
    ReplaceFirst(heightName, "scan.bmp", "Height.bmp");
  } else if (lower.find("height.bmp") != std::string::npos) {
    ReplaceFirst(scanName, "height.bmp", "Scan.bmp");
  } else {
    Report("LoadHeightmap", "Load: %s\nNo ..Scan.bmp or ..Height.bmp", path.c_str());
  }
  LoadBMP(heightName, HeightMap, 8, 8);
  LoadBMP(scanName, ScanImage, 16, 24);
  int w = MapWidth(), h = MapHeight();
  // Four cells on each side are border and do not count, and a cell is 10 m wide: 264 cells give
  // (264 - 8) * 10 = 2560 m.
  g_controls.landscapeSizeLabel = Format("%dm x %dm", (w - 8) * 10, (h - 8) * 10);
  lpMapShading.reset();
  if (w > 0 && h > 0 && lpMapShading.allocate(static_cast<uint64_t>(w) * h, kSource, "lpMapShading", "uint8")) {
    std::memset(lpMapShading.data(), 15, lpMapShading.size());
    CalcHeightBandShading();
  }
  // This must come before the loop below, which gives Layer0 the new size and would hide the
  // difference.
  if (Layer0.width != w || Layer0.height != h) DropOwnClipboard();
  for (int i = 0; i < 4; ++i) AllocTextureLayer(Layers[i], w, h, kLayerFill[i]);
  g_controls.scrollX = w / 2;
  g_controls.scrollY = h / 2;
  g_controls.scrollMaxX = w - 8;
  g_controls.scrollMaxY = h - 8;
  SetAllChanged(1);
  g_project.bmpPath = heightName;
  RefreshProject();
  BusyCursor(0);
}

void LoadDefaultLandscape(int screenWidth, int screenHeight) {
  struct stat st {};
  // The date label shows the modification time of the program file, or nothing if that file cannot
  // be examined.
  std::string self = plat::programDir() + "Missionsmith";
  if (stat(self.c_str(), &st) == 0) {
    std::tm tm {};
    localtime_r(&st.st_mtime, &tm);
    g_controls.dateLabel = Format("%d.%d.%d  %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900,
                                  tm.tm_hour, tm.tm_min, tm.tm_sec);
  } else {
    g_controls.dateLabel.clear();
  }
  // BuildShadingRamps reads the shifts and masks in g_desktop, so the pixel format has to be
  // fetched before it.
  GetDesktopPixelFormat();
  ScanObjectDirectory(g_folders.objectDir.c_str());
  BuildShadingRamps();
  const std::string& dir = g_folders.editorDir;
  LoadTextureSet(dir + "\\EditDirs\\ScnEdDat\\TexSets\\" + g_folders.textureSetName + ".txs");
  LoadMapGenSettings(dir + "\\EditDirs\\ScnEdDat\\TexSets\\default.mgs");
  LoadHeightmap(dir + "\\EditDirs\\ScnEdDat\\Heightmp\\DefaultHeight.bmp");
  // LoadHeightmap has just marked the layers as changed; a fresh default map should not count as
  // edited.
  SetAllChanged(0);
  MapGenSettingsChanged = false;
  g_project.fileLoaded = false;
  CreateDib(MapViewImage, screenWidth, 16, screenHeight);
  CreateDib(ObjectBlockOverview, 1024, 16, 1024);
}

// Releases the buffers but leaves the changed flags as they are. Once HeightMap is gone MapWidth()
// returns 0 and PaintTextureLine returns at once.
void FreeLandscape() {
  for (auto& layer : Layers) {
    layer.lpTexturIndex.reset();
    layer.width = layer.height = 0;
  }
  lpMapShading.reset();
  FreeDib(g_texSet.tex16);
  FreeDib(g_texSet.tex32);
  FreeDib(g_texSet.cmb16);
  FreeDib(HeightMap);
  FreeDib(ScanImage);
  FreeDib(MapViewImage);
  FreeDib(ObjectBlockOverview);
}

// .scp layer file (little-endian, no header text):
//   0  int32 width      4  int32 height
//   8  Layer0: int16 per cell, row by row, then Layer1, Layer2, Layer3
int SaveLayers(const std::string& path) {
  BusyCursor(1);
  // Has to run before the flags are cleared on the next line, since Layer0's flag decides whether
  // the combinations are recalculated.
  if (Layer0.changed) CalcCombinations();
  SetAllChanged(0);
  int w = Layer0.width, h = Layer0.height;
  ByteWriter out;
  out.i32(w);
  out.i32(h);
  // A cell that a layer lacks is written as 0, so every layer takes exactly w * h values and the
  // offsets of the later ones hold.
  for (auto& layer : Layers)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.i16(layer.has(x, y) ? layer.at(x, y) : 0);
  bool ok = WriteFileReplacing(path, out.out);
  BusyCursor(0);
  if (!ok) {
    Report("SaveLayers", "%s cannot be written", path.c_str());
    // Nothing was saved, so the flags cleared above are set again. This marks all four layers,
    // even those that were unchanged before.
    SetAllChanged(1);
    return 0;
  }
  g_project.scpPath = path;
  RefreshProject();
  return 1;
}

int LoadLayers(const std::string& path) {
  std::vector<uint8_t> file;
  BusyCursor(1);
  if (!ReadWholeFile(path, file)) {
    Report("LoadLayers", "Can\xb4t open %s", path.c_str());
    BusyCursor(0);
    return 0;
  }
  ByteReader r(file);
  int32_t fw = 0, fh = 0;
  r.i32(fw);
  r.i32(fh);
  // Multiplied in 64 bits so that large header values cannot overflow; a zero or negative size
  // gives 0 and is refused below.
  uint64_t cells = fw > 0 && fh > 0 ? static_cast<uint64_t>(fw) * static_cast<uint64_t>(fh) : 0;
  // The length must match exactly: 8 header bytes plus four layers of 2 bytes per cell. A 264 x
  // 264 map has 69696 cells, so 8 + 557568 = 557576 bytes.
  if (cells == 0 || cells > (1ull << 28) || file.size() != 8 + 8 * cells) {
    Report("LoadLayers", "%s: sizes %dx%d do not match the file's %zu bytes", path.c_str(), fw, fh, file.size());
    BusyCursor(0);
    return 0;
  }
  int w = MapWidth(), h = MapHeight();
  // If the user accepts a different size, only the overlap from the top left corner is loaded, and
  // layer cells beyond it keep their former values.
  if (fw != w || fh != h) {
    if (!AskOkCancel(Format("Different size Map:%dx%d SCP:%dx%d", w, h, fw, fh), "Load Layers")) {
      BusyCursor(0);
      return 0;
    }
  }
  bool withObjects = !g_project.obsPath.empty();
  for (int i = 0; i < 4; ++i) {
    TTextureLayer& layer = Layers[i];
    const uint8_t* base = file.data() + 8 + 2 * cells * static_cast<uint64_t>(i);
    // Layer3 holds object block numbers, so without an object file path the stored values are
    // ignored and the layer is cleared.
    if (i == 3 && !withObjects) {
      for (uint64_t c = 0; c < layer.cells(); ++c) layer.lpTexturIndex[c] = 0;
      continue;
    }
    int rows = std::min(fh, layer.height), cols = std::min(fw, layer.width);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) {
        // The row stride is the file's width, not the layer's. With fw = 100, cell (3, 2) lies 2 *
        // 203 = 406 bytes after base.
        const uint8_t* p = base + 2 * (static_cast<uint64_t>(y) * fw + x);
        layer.at(x, y) = CheckedLayerValue(i, static_cast<int16_t>(GetU16(p)));
      }
    // Both checks wait until layers 0 to 2 hold their loaded values.
    if (i == 2) {
      ValidateCombinationLayer();
      ValidateOverlayLayer();
    }
  }
  SetAllChanged(0);
  g_project.scpPath = path;
  RefreshProject();
  BusyCursor(0);
  return 1;
}

// ---------------------------------------------------------------- painting

namespace {

TTextureLayer& ActiveLayer() {
  if (g_palette.objectMode) return Layer3;
  // Textures 0 to 15 are ground. 16 already goes to Layer2, where it is kEmptyOverlay, so painting
  // it clears the overlay.
  if (g_palette.currentTexture > 15) return Layer2;
  return Layer0;
}

// Writes one cell and ignores positions off the layer. With cbTexObj on, placing or erasing an
// object also updates the overlay beneath it, depending on the ground texture.
void SetCell(TTextureLayer& layer, int x, int y, int16_t value) {
  if (!layer.has(x, y)) return;
  if (&layer != &Layer3 || !g_controls.cbTexObj) {
    layer.at(x, y) = value;
    return;
  }
  // A cell without ground holds 0x4000, whose low four bits are 0, so it is treated as ground 0.
  int base = Layer0.has(x, y) ? Layer0.at(x, y) & 0xF : 0;
  if (value != 0) {
    int32_t entry = ObjTexEntry(base, value);
    // Entry 16 means the block may not stand on this ground, and the cell stays untouched. Above
    // 16 the entry is the overlay to lay under the block; below 16 only the block is placed.
    if (entry == 16) return;
    if (entry > 16 && Layer2.has(x, y)) Layer2.at(x, y) = static_cast<int16_t>(entry);
    layer.at(x, y) = value;
    return;
  }
  // Looks up the overlay that belongs to the block being erased and clears it only if it is still
  // there, so a different overlay painted since then survives.
  int32_t entry = ObjTexEntry(base, layer.at(x, y));
  if (entry > 16 && Layer2.has(x, y) && Layer2.at(x, y) == entry) Layer2.at(x, y) = kEmptyOverlay;
  layer.at(x, y) = 0;
}

// For objects each call draws a new random block, so the cells of one line can differ. An unusable
// block gives 0, which makes SetCell erase.
int16_t PaintValue(TTextureLayer& layer) {
  if (&layer != &Layer3) return static_cast<int16_t>(g_palette.currentTexture);
  int block = RandomSelectedBlock();
  if (block < 0 || block >= kObjectBlocks || ObjectBlocks[block].Count <= 0) return 0;
  return static_cast<int16_t>(block);
}

// Keeps the pen off the map border: with 264 cells the range is 4 to 260. The lower limit is
// applied last and wins on very small maps.
void ClampPen(float& x, float& y) {
  float maxX = static_cast<float>(MapWidth() - 4), maxY = static_cast<float>(MapHeight() - 4);
  x = std::max(4.0f, std::min(x, maxX));
  y = std::max(4.0f, std::min(y, maxY));
}

void PenDown(float x, float y) {
  ClampPen(x, y);
  g_penX = x;
  g_penY = y;
  TTextureLayer& layer = ActiveLayer();
  SetCell(layer, static_cast<int>(g_penX), static_cast<int>(g_penY), PaintValue(layer));
}

int LinkClass(int value) { return g_texSet.linkWord(static_cast<uint16_t>(value)) & 0xFFFF; }

bool InStroke(int x, int y) {
  for (auto& c : g_stroke)
    if (c.first == x && c.second == y) return true;
  return false;
}

// Replaces each stroke cell by the road piece that fits its neighbours of the same link class. The
// low half of a link word is the class, 0 meaning no linking, and the high half is the first
// texture of the piece set. Neighbours above and below give mask 1 + 4 = 5 and piece first + 5.
void AutoLinkRoad(int texture) {
  int cls = LinkClass(texture);
  if (cls == 0) return;
  int first = static_cast<int>(static_cast<uint32_t>(g_texSet.linkWord(texture)) >> 16);
  static constexpr int kDx[4] = {0, 1, 0, -1}, kDy[4] = {-1, 0, 1, 0};
  for (size_t i = 0; i < g_stroke.size(); ++i) {
    auto [x, y] = g_stroke[i];
    bool end = i == 0 || i + 1 == g_stroke.size();
    int mask = 0;
    for (int k = 0; k < 4; ++k) {
      int nx = x + kDx[k], ny = y + kDy[k];
      if (!Layer2.has(nx, ny) || LinkClass(Layer2.at(nx, ny)) != cls) continue;
      // Only the two ends may join roads that were there before. Inner cells link just to the
      // stroke itself, so a road drawn beside another does not merge with it.
      if (!end && !InStroke(nx, ny)) continue;
      mask |= 1 << k;
    }
    // Mask 0 is skipped because its table entry is -1: a lone cell keeps the painted texture.
    if (mask && Layer2.has(x, y)) Layer2.at(x, y) = static_cast<int16_t>(first + kRoadPieceByMask[mask]);
  }
}

// Steps one cell at a time along the longer axis and by a fraction along the other. From (10, 10)
// to (14, 12) that is four steps of 1 and 0.5.
void LineTo(float x2, float y2) {
  ClampPen(x2, y2);
  TTextureLayer& layer = ActiveLayer();
  float dx = x2 - g_penX, dy = y2 - g_penY;
  float stepX = 0, stepY = 0;
  int n = 0;
  if (dx != 0 || dy != 0) {
    int tdx = static_cast<int>(dx), tdy = static_cast<int>(dy);
    if (std::abs(tdy) < std::abs(tdx)) {
      float sign = dx < 0 ? -1.0f : 1.0f;
      stepX = sign;
      stepY = dy / dx * sign;
      n = std::abs(tdx);
    } else if (tdy != 0) {
      float sign = dy < 0 ? -1.0f : 1.0f;
      stepY = sign;
      stepX = dx / dy * sign;
      n = std::abs(tdy);
    }
  }
  // Starts from the cell centre, so cutting off the fraction picks the nearest cell.
  g_penX += 0.5f;
  g_penY += 0.5f;
  g_stroke.clear();
  for (int i = 0; i <= n; ++i) {
    int cx = static_cast<int>(g_penX), cy = static_cast<int>(g_penY);
    SetCell(layer, cx, cy, PaintValue(layer));
    g_stroke.emplace_back(cx, cy);
    g_penX += stepX;
    // Also paints the cell reached by the x step before y moves, so successive cells share an
    // edge. AutoLinkRoad looks only at the four edge neighbours and would see gaps at diagonal
    // steps.
    if (i < n && static_cast<int>(g_penX) != g_stroke.back().first) {
      int ex = static_cast<int>(g_penX);
      SetCell(layer, ex, cy, PaintValue(layer));
      g_stroke.emplace_back(ex, cy);
    }
    g_penY += stepY;
  }
  // Runs after the whole line is painted, since a cell's piece depends on the neighbours on both
  // sides.
  if (&layer == &Layer2 && g_controls.cbAutoLink) AutoLinkRoad(g_palette.currentTexture);
  // Sets the exact end point, dropping the half cell and any rounding, so the next line starts
  // where this one was meant to end.
  g_penX = x2;
  g_penY = y2;
}

}  // namespace

const std::vector<std::pair<int, int>>& StrokeList() { return g_stroke; }

void PaintTextureLine(int x, int y, int x2, int y2) {
  if (!HeightMap.valid()) return;
  TTextureLayer& layer = ActiveLayer();
  layer.changed = 1;
  // A nonzero x or y presses the pen at that cell; 0, 0 means draw on from the pen to x2, y2.
  if (x != 0 || y != 0)
    PenDown(static_cast<float>(x), static_cast<float>(y));
  else
    LineTo(static_cast<float>(x2), static_cast<float>(y2));
  layer.changed = 1;
}

// Fills the rectangle with one horizontal line per cell row. Dragging from y = 40 to 100 covers
// rows 2 to 6.
void PaintTextureRect(int startX, int startY, int endX, int endY) {
  int y0 = std::min(startY, endY) / 16, y1 = std::max(startY, endY) / 16;
  for (int row = y0; row <= y1; ++row) {
    PaintTextureLine(startX / 16, row, 0, 0);
    PaintTextureLine(0, 0, endX / 16, row);
  }
}

void PaintTextureDragLine(int startX, int startY, int endX, int endY) {
  PaintTextureLine(startX / 16, startY / 16, 0, 0);
  PaintTextureLine(0, 0, endX / 16, endY / 16);
}

void PickTextureAtCell(int x, int y) {
  if (!Layer0.has(x, y)) return;
  // Picks what lies on top: an object first, then the overlay, then the ground.
  if (Layer3.has(x, y) && Layer3.at(x, y) != 0) {
    g_palette.currentBlock = Layer3.at(x, y);
    SetPaletteTextureMode(0);
    return;
  }
  int16_t overlay = Layer2.has(x, y) ? Layer2.at(x, y) : kEmptyOverlay;
  g_palette.currentTexture = overlay != kEmptyOverlay ? overlay : Layer0.at(x, y);
  SetPaletteTextureMode(1);
  if (g_hooks.refreshPalette) g_hooks.refreshPalette();
}

}  // namespace land

namespace land {

void ResetLandscapeState() {
  DropOwnClipboard();
  g_pasteSelection = {};
  // Frees the images inside g_texSet too, so it comes before that set is replaced below.
  FreeLandscape();
  for (auto& layer : Layers) layer.changed = 0;
  ResetObjectBlocks();
  ResetMapGenerator();
  g_texSet = TextureSet{};
  g_palette.Reset();
  g_controls = EditorControls{};
  g_hooks = EditorHooks{};
  g_project = ProjectPaths{};
  g_preview = PreviewEngine{};
  Reports().clear();
  GetDesktopPixelFormat();
  BuildShadingRamps();
  g_stroke.clear();
  while (BusyCount() > 0) BusyCursor(0);
}

}  // namespace land
