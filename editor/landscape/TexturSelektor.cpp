/*
 * Loads a texture set into g_texSet, resets landscape layers whose indices do not fit it, and
 * keeps the palette's selection and pictures in g_palette. Clicks change the current texture or
 * the GroupMarks of ObjectBlocks, then redraw the view and the preview. GroupChanged turns the
 * marks of the selected group into SelectedBlocks, from which RandomSelectedBlock draws, so code
 * that changes marks has to call it afterwards.
 */
#include "TexturSelektor.h"

#include <algorithm>

#include "Generator.h"
#include "LoadLandscape.h"
#include "ObjBlkUnit.h"
#include "platform/Platform.h"

namespace land {

TextureSet g_texSet;
TSelectTexture g_palette;

namespace {
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kBlack = 0;
constexpr size_t kTableBytes = 4 * kCombinationEntries;
constexpr size_t kOverlayBytes = 2 * kTextureNumbers * 16;
constexpr size_t kLinkBytes = 4 * kTextureNumbers;
}  // namespace

std::string TextureSet::baseName() const {
  size_t at = path.find(".txs");
  return at == std::string::npos ? path : path.substr(0, at);
}

// .txs file (little-endian, read only):
//   0          65536 int32 combination table
//   262144     int32 N (combinations, at most 4096)
//   262148     N x 16 int16 combination sub-cell codes
//   +32N       480 x 16 int16 overlay sub-cell codes
//   +15360     480 int32 link words, non-zero = first texture of a family
int LoadTextureSet(const std::string& path) {
  std::string lower = Lower(path);
  size_t at = lower.find(".txs");
  std::string base = at == std::string::npos ? lower : lower.substr(0, at);
  g_project.txsPath = base + ".txs";
  RefreshProject();
  BusyCursor(1);
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, file)) {
    Report("LoadTextureSet", "Can\xb4t open %s", path.c_str());
    BusyCursor(0);
    return 0;
  }
  ByteReader r(file);
  int32_t n = -1;
  // The size is checked before g_texSet is touched, so a bad file leaves the loaded set in place
  // and the reads below need no checks. With N = 100 the part after N must hold 3200 + 15360 +
  // 1920 = 20480 bytes.
  if (!r.skip(kTableBytes) || !r.i32(n) || n < 0 || n > kMaxCombinations ||
      !r.has(32ull * static_cast<uint64_t>(n) + kOverlayBytes + kLinkBytes)) {
    Report("LoadTextureSet", "%s: not a texture set (size %zu, N %d)", path.c_str(), file.size(), n);
    BusyCursor(0);
    return 0;
  }
  TextureSet& t = g_texSet;
  r.seek(0);
  for (auto& v : t.CombinationTable) r.i32(v);
  r.i32(t.N);
  t.CombinationCodes.assign(static_cast<size_t>(n) * 16, 0);
  for (auto& v : t.CombinationCodes) r.i16(v);
  for (auto& v : t.OverlayCodes) r.i16(v);
  for (auto& v : t.TextureLinkWord) r.i32(v);
  // Families: each start begins 11 textures of one link class.
  t.RoadTextureList.clear();
  // The file's link words are replaced in place: the low half becomes the family's class, counted
  // from 1, the high half its first texture. As i rises countdown falls, so i + countdown - 11
  // stays at the start. If the first family starts at 32, textures 32 to 42 all get 1 | (32 <<
  // 16). A start inside a family begins a new one.
  int countdown = 0, cls = 0;
  for (int i = 0; i < kTextureNumbers; ++i) {
    if (t.TextureLinkWord[i] != 0) {
      t.RoadTextureList.push_back(i);
      countdown = 11;
      ++cls;
    }
    if (countdown > 0) {
      t.TextureLinkWord[i] = cls | ((i + countdown - 11) << 16);
      --countdown;
    }
  }
  ValidateCombinationLayer();
  t.path = lower;
  LoadBMP(base + "_16.bmp", t.tex16, 16, 24);
  // The overlay check counts the tiles of tex16, so it has to follow that bitmap's load.
  ValidateOverlayLayer();
  LoadBMP(base + "_32.bmp", t.tex32, 16, 24);
  LoadBMP(base + "_cmb16.bmp", t.cmb16, 16, 24);
  BusyCursor(0);
  for (auto& layer : Layers) layer.changed = 1;
  g_palette.DrawTextures();
  return 1;
}

void ValidateCombinationLayer() {
  // Unused entries of -1 mask to 0x7FFFFFFF and are passed over. A table without usable entries
  // leaves -1, which makes every cell of a non-empty layer count as bad.
  int64_t highest = -1;
  for (int32_t v : g_texSet.CombinationTable) {
    int32_t masked = v & 0x7FFFFFFF;
    if (masked < 65535) highest = std::max<int64_t>(highest, masked);
  }
  bool bad = false;
  for (uint64_t i = 0; i < Layer1.cells() && !bad; ++i)
    bad = static_cast<uint16_t>(Layer1.lpTexturIndex[i]) > highest;
  if (!bad) return;
  // A single index out of range discards the whole layer, which CalcCombinations is then called on
  // to work out again.
  for (uint64_t i = 0; i < Layer1.cells(); ++i) Layer1.lpTexturIndex[i] = 0;
  CalcCombinations();
}

void ValidateOverlayLayer() {
  if (!g_texSet.tex16.valid()) return;
  // A tile is 16 x 16 = 256 pixels, so a 256 x 496 bitmap holds 496 tiles and the highest valid
  // index is 495.
  uint64_t tiles = static_cast<uint64_t>(g_texSet.tex16.width) * g_texSet.tex16.height / 256;
  bool bad = false;
  for (uint64_t i = 0; i < Layer2.cells() && !bad; ++i)
    bad = static_cast<uint16_t>(Layer2.lpTexturIndex[i]) >= tiles;
  if (!bad) return;
  for (uint64_t i = 0; i < Layer2.cells(); ++i) Layer2.lpTexturIndex[i] = kEmptyOverlay;
}

// ---------------------------------------------------------------- palette

void TSelectTexture::Reset() {
  *this = TSelectTexture{};
  // The assignment above also drops the three pictures, which the drawing methods create again
  // when needed. SelectedBlocks stays empty until GroupChanged runs.
  groupNames.assign(kGroups, "");
  groupNames[0] = "single";
  for (int g = 1; g < kGroups; ++g) groupNames[g] = "Group " + std::to_string(g + 1);
  ObjectBlocks[0].GroupMarks[0] = 1;
}

// Lays out 16 x 16 tiles in cells of 18 pixels, leaving a border of one pixel for the selection
// frame. Row 0 shows tile row 0 of the bitmap; row r after it shows tile row 2r - 1, so every
// second tile row is left out.
void TSelectTexture::DrawTextures() {
  if (!textureView.valid()) CreateDib(textureView, 288, 16, 288);
  FillRect16(textureView, 0, 0, 288, 288, kBlack);
  const DibImage& src = g_texSet.tex16;
  if (src.valid())
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c) CopyRect16(src, 16 * c, r == 0 ? 0 : 32 * r - 16, 16, 16, textureView, c * 18 + 1, r * 18 + 1);
  ShowCurrent();
}

void TSelectTexture::ShowCurrent() {
  if (!preview.valid()) CreateDib(preview, 64, 16, 64);
  if (!objectMode) {
    int t = currentTexture;
    // Inverse of the row choice in DrawTextures: texture 48 lies in tile row 3, and 3 * 18 / 2 + 9
    // = 36 is the top of view row 2. The old frame goes away only when DrawTextures repaints the
    // view.
    int y = t < 16 ? 0 : ((t / 16) * 18) / 2 + 9;
    if (textureView.valid()) FrameRect16(textureView, (t % 16) * 18, y, 18, 18, kWhite);
    if (g_texSet.tex32.valid())
      StretchRect16(g_texSet.tex32, (t % 16) * 32, (t / 16) * 32, 32, 32, preview, 0, 0, 64, 64, false);
    return;
  }
  if (selectedGroup > 0) {
    FillRect16(preview, 0, 0, 64, 64, kWhite);
    // The group's name is written at (0, 25) by the shell, which owns fonts.
    return;
  }
  int b = currentBlock & 255;
  if (ObjectBlockOverview.valid()) CopyRect16(ObjectBlockOverview, (b % 16) * 64, (b / 16) * 64, 64, 64, preview, 0, 0);
}

void TSelectTexture::DrawObjects() {
  if (selectedGroup >= 0) {
    // Block 0 doubles as "nothing chosen yet": the current block then moves to the first member of
    // the group, if there is one.
    if (currentBlock == 0)
      for (int b = 0; b < kBlocks; ++b)
        if (ObjectBlocks[b].GroupMarks[selectedGroup] == 1) {
          currentBlock = b;
          break;
        }
    objectMode = 1;
  }
  if (!objectView.valid()) CreateDib(objectView, 256, 16, 256);
  FillRect16(objectView, 0, 0, 256, 256, kBlack);
  if (ObjectBlockOverview.valid())
    StretchRect16(ObjectBlockOverview, scrollX * 64, scrollY * 64, zoom * 64, zoom * 64, objectView, 0, 0, 256, 256, true);
  // The view is always 256 pixels wide, so a zoom of 4, 8 or 16 blocks gives cells of 64, 32 or 16
  // pixels.
  int cell = cellPixels();
  for (int j = 0; j < zoom; ++j)
    for (int k = 0; k < zoom; ++k) {
      int block = (scrollY + j) * 16 + scrollX + k;
      bool member = block < kBlocks && selectedGroup >= 0 && ObjectBlocks[block].GroupMarks[selectedGroup] == 1;
      FrameRect16(objectView, k * cell, j * cell, cell, cell, member ? kWhite : kBlack);
    }
}

void TSelectTexture::ClickTextureView(int x, int y) {
  // Must match the layout of DrawTextures. A click at (40, 40) is column 2 of view row 2: 2 + 2 *
  // 32 - 16 = 50, which is column 2 of tile row 3.
  int t = y <= 17 ? x / 18 : x / 18 + (y / 18) * 32 - 16;
  currentTexture = t;
  objectMode = 0;
  if (t < 16) g_controls.showCombinations = false;
  if (t >= 16) g_controls.showOverlay = true;
  DrawTextures();
}

void TSelectTexture::ClickObjectView(int x, int y) {
  int cell = cellPixels();
  // Blocks are numbered 16 to a row of the overview. At zoom 4 with scrollX 2 and scrollY 1, a
  // click at (70, 10) gives (0 + 1) * 16 + 1 + 2 = 19.
  int block = (y / cell + scrollY) * 16 + x / cell + scrollX;
  if (block < 0 || block >= kBlocks) return;
  currentBlock = block;
  objectMode = 1;
  g_controls.showObjects = true;
  // Groups above 0 collect blocks, so a click toggles membership. Group 0 stands for a single
  // block, so its other marks are cleared first.
  if (selectedGroup > 0) {
    uint8_t& mark = ObjectBlocks[block].GroupMarks[selectedGroup];
    mark = mark == 1 ? 0 : 1;
  } else {
    for (auto& b : ObjectBlocks) b.GroupMarks[0] = 0;
    ObjectBlocks[block].GroupMarks[0] = 1;
  }
  GroupChanged();
}

void TSelectTexture::GroupChanged() {
  SelectedBlocks.clear();
  if (selectedGroup >= 0)
    for (int b = 0; b < kBlocks; ++b)
      if (ObjectBlocks[b].GroupMarks[selectedGroup] == 1) SelectedBlocks.push_back(static_cast<uint16_t>(b));
  // DrawObjects may move currentBlock, so the preview is drawn after it.
  DrawObjects();
  ShowCurrent();
}

void TSelectTexture::ChooseSingle() {
  selectedGroup = 0;
  GroupChanged();
}

void TSelectTexture::SetZoomButton(int button) {
  zoom = button == 1 ? 4 : button == 2 ? 8 : 16;
  // The overview is 16 blocks wide and high, so the scroll limit is 16 less the zoom. Clamping the
  // old position keeps the view from running past the edge.
  scrollMax = button == 1 ? 12 : button == 2 ? 8 : 0;
  scrollX = std::min(scrollX, scrollMax);
  scrollY = std::min(scrollY, scrollMax);
  DrawObjects();
}

void TSelectTexture::SelectionKeyPress(int selectedIndex) {
  // An index outside the list keeps the remembered group, because RenameGroup needs the item
  // chosen before the typing began.
  if (selectedIndex >= 0 && selectedIndex < kGroups) lastGroupTyped = selectedIndex;
}

void TSelectTexture::RenameGroup(const std::string& text) {
  if (lastGroupTyped < 0 || lastGroupTyped >= kGroups) return;
  groupNames[lastGroupTyped] = text.substr(0, 31);
  selectedGroup = lastGroupTyped;
  DrawObjects();
}

void TSelectTexture::ShowPage(bool objects) {
  if (!objects) {
    objectMode = 0;
    ShowCurrent();
    return;
  }
  objectMode = 1;
  DrawObjects();
  ShowCurrent();
  GroupChanged();
  DrawObjects();
}

void SetPaletteTextureMode(int on) {
  TSelectTexture& p = g_palette;
  if (on) {
    p.objectMode = 0;
    p.ShowCurrent();
    return;
  }
  p.objectMode = 1;
  p.selectedGroup = 0;
  // Leaving texture mode makes the current block the sole member of group 0, so SelectedBlocks
  // ends up with just that block.
  for (auto& b : ObjectBlocks) b.GroupMarks[0] = 0;
  ObjectBlocks[p.currentBlock & 255].GroupMarks[0] = 1;
  p.DrawObjects();
  p.GroupChanged();
}

int RandomSelectedBlock() {
  const auto& s = g_palette.SelectedBlocks;
  // Without a selection block 0 is used, which also avoids a modulo by zero.
  if (s.empty()) return 0;
  return s[static_cast<size_t>(plat::rand15()) % s.size()];
}

}  // namespace land
