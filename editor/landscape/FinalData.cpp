/*
 * Keeps the object name table in step with a folder of models, compiles the edited map into a .dat
 * and a .bmp file, and reads such a .dat back into tables. The export runs as a chain of steps
 * that hand on indices: each cell gets a texture number and a height pattern number, and these
 * with its block's first object select a shared block record. The order matters, because object
 * chains and flattened heights must exist before the block table is built. A failing step throws,
 * and BuildFinalData turns that into a message and a result of 0. ScanObjectDirectory must have
 * set the folder before UpdateObjectIndexTab looks for files in it.
 */
#include "FinalData.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "Generator.h"
#include "LandscapeCommon.h"
#include "LoadLandscape.h"
#include "Median.h"
#include "Roads.h"
#include "bmp.h"
#include "platform/Platform.h"
#include "ObjBlkUnit.h"
#include "TexturSelektor.h"

namespace land {

FinalDataStats g_finalStats;

namespace {
std::string g_objectFolder;
}

// With a folder the table is emptied and filled afresh. With null the last folder is read again,
// and names already in the table keep their slots, so the slot numbers held by object blocks stay
// right.
void ScanObjectDirectory(const char* folder) {
  if (folder) {
    std::memset(ObjectNames, 0, sizeof ObjectNames);
    g_objectFolder = Lower(folder);
  }
  std::vector<std::string> entries;
  bool opened = false;
  while (!opened) {
    DIR* dir = opendir(SysPath(g_objectFolder).c_str());
    if (dir) {
      opened = true;
      while (dirent* e = readdir(dir)) entries.emplace_back(e->d_name);
      closedir(dir);
    } else if (!AskOkCancel("opendir failed", "ScanObjectDirectory")) {
      return;
    } else {
      // Goes on with no entries, so the model list below is still rebuilt from the table.
      break;
    }
  }
  // A folder lists in no fixed order here; the table is filled in name order.
  std::sort(entries.begin(), entries.end());
  for (const auto& name : entries) {
    if (Lower(name).find(".vxf") == std::string::npos) continue;
    // Names are compared and stored by their first 15 characters, so two files alike that far
    // share one slot.
    std::string cut = name.substr(0, 15);
    bool known = false;
    int free = -1;
    // Runs through the whole table even after a free slot turns up, since the name may sit further
    // on.
    for (int i = 0; i < kObjectNames; ++i) {
      if (!ObjectNames[i].Name[0]) {
        if (free < 0) free = i;
        continue;
      }
      if (ObjectName(i) == cut) known = true;
    }
    if (known) continue;
    if (free < 0) {
      ShowBox("ScanObjectDirectory", "i>=MAXOBJECTSINDIRECTORY");
      continue;
    }
    std::memset(&ObjectNames[free], 0, sizeof(ObjectNameEntry));
    std::memcpy(ObjectNames[free].Name, cut.data(), cut.size());
    ObjectNames[free].Index = static_cast<uint16_t>(free);
  }
  auto& models = g_objBlkForm.models;
  // The list offers names that begin with a or A, sorted by name, each with its table slot; the
  // first becomes the choice, or -1 if there is none.
  models.clear();
  for (int i = 0; i < kObjectNames; ++i) {
    std::string n = ObjectName(i);
    if (!n.empty() && (n[0] == 'a' || n[0] == 'A')) models.emplace_back(n, i);
  }
  std::sort(models.begin(), models.end());
  g_objBlkForm.chosenModel = models.empty() ? -1 : models.front().second;
}

// Takes names beginning with "temp" and names without a file out of the table. Other entries are
// not moved up, because blocks refer to objects by slot number.
void UpdateObjectIndexTab() {
  for (int i = 0; i < kObjectNames; ++i) {
    std::string name = ObjectName(i);
    if (name.empty()) continue;
    if (Lower(name).rfind("temp", 0) == 0) {
      std::memset(ObjectNames[i].Name, 0, sizeof ObjectNames[i].Name);
      continue;
    }
    std::vector<uint8_t> probe;
    if (FILE* f = std::fopen(SysPath(g_objectFolder + "\\" + name).c_str(), "rb")) {
      std::fclose(f);
      continue;
    }
    ShowBox(Format("%s not found", name.c_str()), "UpdateObjectIndexTab");
    for (int b = 0; b < kObjectBlocks; ++b) {
      bool uses = false;
      // The count is capped at the slots a block has, so a larger stored value cannot read past
      // them.
      for (int s = 0; s < std::min<int>(ObjectBlocks[b].Count, kSlotsPerBlock); ++s) uses |= ObjectBlocks[b].Slots[s].Object == i;
      if (!uses) continue;
      // The whole block goes, not just the slot. Its Count becomes 0, and the export then clears
      // the map cells that still name it.
      std::memset(&ObjectBlocks[b], 0, sizeof(ObjectBlock));
      ShowBox(Format("ObjectBlock[%d] removed", b), "UpdateObjectIndexTab");
    }
    std::memset(ObjectNames[i].Name, 0, sizeof ObjectNames[i].Name);
  }
}

}  // namespace land

// ---------------------------------------------------------------- export

namespace land {

namespace {

constexpr const char* kSource = "FinalData.cpp";

// The combination bitmap, read whole on opening; blocks cut out on demand.
struct CombinationBitmap {
  std::vector<uint8_t> file;
  size_t pixels = 0;
  int width = 0, height = 0;
  bool open = false;
  std::unordered_map<int, std::vector<uint8_t>> cache;
  int loaded = 0;
} g_cmb;

void Progress(const char* text) {
  g_finalStats.progressText = text;
  if (g_hooks.progressText) g_hooks.progressText(text);
}

// Cells with the same slopes (key) and the same 16 noise digits share one pattern. Their diagonal
// height differences are added up in sum and averaged over count afterwards.
struct Pattern {
  uint32_t key = 0, nibbles0 = 0, nibbles1 = 0;
  int dr = 0, dd = 0, count = 0, sum = 0;
};

// Rounds down to steps of 1, 2, 4 or 8 as the slope gets steeper, so that more cells share a
// pattern: 7 gives 6, -5 gives -6, 13 gives 12 and 16 stays 16.
int Coarsen(int v) {
  if (v >= -4 && v <= 3) return v;
  if ((v >= -8 && v <= -5) || (v >= 4 && v <= 7)) return v & ~1;
  if ((v >= -16 && v <= -9) || (v >= 8 && v <= 15)) return v & ~3;
  return v & ~7;
}

// Digits 1 to 3 give a random value within plus or minus 1, 2 or 3, and 4 to 7 a fixed one. Digits
// from 8 up repeat the value of the sample before.
int Noise(int nibble, int previous) {
  switch (nibble) {
    case 0: return 0;
    case 1: return plat::rand15() % 3 - 1;
    case 2: return plat::rand15() % 5 - 2;
    case 3: return plat::rand15() % 7 - 3;
    case 4: return 6;
    case 5: return 12;
    case 6: return -12;
    case 7: return -6;
    default: return previous;
  }
}

std::string NameSuffix(const std::string& name) { return name.size() > 2 ? Lower(name.substr(2)) : std::string(); }

}  // namespace

// Lower case comes first, so the endings need testing in one spelling. "Maps\Hill-US.dat" becomes
// "hill", and the -us and -ger variants of a scenario therefore share one base name.
std::string FinalDataBaseName(const std::string& scenarioName) {
  std::string n = scenarioName;
  size_t slash = n.find_last_of("\\/");
  if (slash != std::string::npos) n = n.substr(slash + 1);
  n = Lower(n);
  size_t dat = n.find(".dat");
  if (dat != std::string::npos) n = n.substr(0, dat);
  auto endsWith = [&](const char* s) {
    size_t l = std::strlen(s);
    return n.size() >= l && n.compare(n.size() - l, l, s) == 0;
  };
  if (endsWith("-ger")) n.resize(n.size() - 4);
  else if (endsWith("-us")) n.resize(n.size() - 3);
  return n;
}

bool OpenCombinationBitmap(const std::string& path) {
  // Drops the previous picture and its cached blocks, so a failure below leaves the bitmap closed
  // and GetCMB64x64 returning null.
  CloseCombinationBitmap();
  if (!ReadWholeFile(path, g_cmb.file)) {
    Report("GetCMB64x64", "Can\xb4t open %s", path.c_str());
    return false;
  }
  const auto& f = g_cmb.file;
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') {
    Report("LoadBMP", "Bitmapfileheader bfType!='BM'");
    return false;
  }
  int32_t width = static_cast<int32_t>(GetU32(&f[18])), height = static_cast<int32_t>(GetU32(&f[22]));
  uint32_t offset = GetU32(&f[10]);
  // A row takes 1024 * 3 = 3072 bytes, a multiple of 4, so there is no padding. Checking the full
  // pixel size here, in 64 bits, keeps the later row copies inside the file.
  if (GetU16(&f[28]) != 24 || width != 1024 || height <= 0 || offset < 54 ||
      offset + 3072ull * static_cast<uint64_t>(height) > f.size()) {
    Report("GetCMB64x64", "%s: not a 24-bit picture 1024 pixels wide", path.c_str());
    return false;
  }
  g_cmb.pixels = offset;
  g_cmb.width = width;
  g_cmb.height = height;
  g_cmb.open = true;
  return true;
}

void CloseCombinationBitmap() {
  g_cmb.file.clear();
  g_cmb.cache.clear();
  g_cmb.open = false;
  g_cmb.loaded = 0;
}

// Block i lies at column (i mod 16) x 64 and row (i div 16) x 64 from the
// top of the picture; the file stores rows bottom first.
const uint8_t* GetCMB64x64(int i) {
  if (!g_cmb.open || i < 0 || i >= 65536) return nullptr;
  auto found = g_cmb.cache.find(i);
  if (found != g_cmb.cache.end()) return found->second.data();
  int perRow = g_cmb.width / 64;
  // Block 18 has top = 64 and left = 128. In a picture 1024 high its first row is file row 1023 -
  // 64 = 959.
  int top = (i / perRow) * 64, left = (i % perRow) * 64;
  if (top + 64 > g_cmb.height) {
    Report("GetCMB64x64", "combination %d lies beyond the picture", i);
    return nullptr;
  }
  std::vector<uint8_t> block(64 * 64 * 3);
  for (int y = 0; y < 64; ++y) {
    size_t fileRow = static_cast<size_t>(g_cmb.height - 1 - (top + y));
    std::memcpy(&block[static_cast<size_t>(y) * 192], &g_cmb.file[g_cmb.pixels + fileRow * 3072 + left * 3], 192);
  }
  ++g_cmb.loaded;
  return g_cmb.cache.emplace(i, std::move(block)).first->second.data();
}

namespace {

struct ExportFailure {
  std::string text;
};

// Leaves the export from any depth. Unwinding runs the guards and frees the buffers before
// BuildFinalData shows the text.
[[noreturn]] void Fail(const std::string& text) { throw ExportFailure{text}; }

// Restores the height map however the export ends.
struct HeightGuard {
  // A full copy of the height bytes, taken before roads and level areas are flattened for the
  // export.
  std::vector<uint8_t> saved;
  HeightGuard() : saved(HeightMap.bits) {}
  ~HeightGuard() { HeightMap.bits = saved; }
};

struct BusyGuard {
  BusyGuard() { BusyCursor(1); }
  ~BusyGuard() { BusyCursor(0); }
};

int BuildFinalDataOrThrow(const std::string& scenarioName) {
  const int mapW = MapWidth(), mapH = MapHeight();
  const int W = mapW - 8, H = mapH - 8;
  // The outer 4 cells on each side are margin and are not exported, but they must exist because
  // slopes read the neighbouring cells.
  if (W <= 0 || H <= 0 || !Layer0.has(mapW - 1, mapH - 1)) Fail("no landscape to export");
  FinalDataStats& st = g_finalStats;
  st = FinalDataStats{};
  st.width = W;
  st.height = H;
  HeightGuard heights;
  const std::string name = FinalDataBaseName(scenarioName);
  if (name.empty()) Fail("no scenario name");
  st.datPath = g_folders.scapeDir + name + ".dat";
  st.bmpPath = g_folders.scapeDir + name + ".bmp";

  // 1. Empty object blocks leave the map.
  for (int y = 4; y < mapH - 4; ++y)
    for (int x = 4; x < mapW - 4; ++x) {
      // The range is tested before ObjectBlocks is indexed. This changes Layer3 itself, so the
      // cells stay cleared after the export.
      int b = Layer3.at(x, y);
      if (b && (b < 0 || b > 255 || ObjectBlocks[b].Count <= 0)) Layer3.at(x, y) = 0;
    }
  TracedArray<uint8_t> tiles;
  if (!tiles.allocate(4ull * W * H, kSource, "LandscapeData", "LANDSCAPEDATA")) Fail("out of memory (LandscapeData)");
  std::memset(tiles.data(), 0, tiles.size());

  // 2. Textures.
  Progress("loading 24bpp textures");
  // Must come before the keys are built, as they take the combination number from Layer1.
  if (Layer0.changed) CalcCombinations();
  int m = 0;
  for (int y = 4; y < mapH - 4; ++y)
    for (int x = 4; x < mapW - 4; ++x) {
      int v = Layer0.at(x, y);
      if (v < 1 || v > 15) Fail(Format("cell %d,%d has no base texture", x, y));
      m = std::max(m, v);
    }
  std::vector<uint32_t> keys;
  std::unordered_map<uint32_t, int> keyIndex;
  // The plain textures take the first m records, so texture k is always record k - 1, which the
  // texture table relies on later. For k = 2 the key is 0x20100004.
  for (int k = 1; k <= m; ++k) {
    uint32_t key = (static_cast<uint32_t>(k) << 28) + (16u << 16) + static_cast<uint32_t>(3 * k - 2);
    keyIndex.emplace(key, static_cast<int>(keys.size()));
    keys.push_back(key);
  }
  std::vector<int> cellTexture(static_cast<size_t>(W) * H);
  for (int y = 4; y < mapH - 4; ++y)
    for (int x = 4; x < mapW - 4; ++x) {
      // The key packs the combination into the low 16 bits, the overlay into the next 12 and the
      // base texture into the top 4. Cells with equal keys share a texture.
      uint32_t key = static_cast<uint16_t>(Layer1.at(x, y)) + ((static_cast<uint32_t>(Layer2.at(x, y)) & 0xfff) << 16) +
                     ((static_cast<uint32_t>(Layer0.at(x, y)) & 0xf) << 28);
      auto [it, added] = keyIndex.emplace(key, static_cast<int>(keys.size()));
      if (added) {
        if (keys.size() >= static_cast<size_t>(kMaxKeys)) Fail("more than 16384 textures");
        keys.push_back(key);
      }
      cellTexture[static_cast<size_t>(y - 4) * W + (x - 4)] = it->second;
    }
  const int count = static_cast<int>(keys.size());
  if (count >= kMaxTextures) Fail(Format("%d textures, the game reads fewer than %d", count, kMaxTextures));
  st.textures = count;
  const std::string base = g_texSet.baseName();
  DibImage overlays;
  if (!LoadBMP(base + "_64.bmp", overlays, 24, 24)) Fail(base + "_64.bmp cannot be read");
  if (!OpenCombinationBitmap(base + "_cmb64.bmp")) Fail(base + "_cmb64.bmp cannot be read");
  Progress("generating new 24bpp textures");
  // Rows of 16 textures, rounded up: 17 textures need 2 rows, 128 pixels.
  const int atlasH = (count + 15) / 16 * 64;
  TracedArray<uint8_t> atlas;
  if (!atlas.allocate(1024ull * atlasH * 3, kSource, "lpTemp64x64", "RGBTRIPLE")) Fail("out of memory (lpTemp64x64)");
  std::memset(atlas.data(), 0, atlas.size());
  std::vector<int16_t> codes(static_cast<size_t>(count) * 16);
  // A row offset of 1 reads the tile one row below, which holds the overlay's mask. Null means the
  // position is outside the picture, and the blend then keeps the plain combination.
  auto overlayTexel = [&](int v, int x, int y, int rowOffset) -> const uint8_t* {
    int px = (v % 16) * 64 + x, py = (v / 16 + rowOffset) * 64 + y;
    if (px >= overlays.width || py >= overlays.height) return nullptr;
    return overlays.row(py) + 3 * px;
  };
  for (int j = 0; j < count; ++j) {
    int cm = static_cast<int>(keys[j] & 0xffff), v = static_cast<int>((keys[j] >> 16) & 0xfff);
    for (int k = 0; k < 16; ++k) {
      int16_t o = g_texSet.overlayCode(v, k);
      // An overlay code above 4095, taken as unsigned, wins over the combination's code for that
      // sixteenth of the cell.
      codes[static_cast<size_t>(j) * 16 + k] = static_cast<uint16_t>(o) > 4095 ? o : g_texSet.combinationCode(cm, k);
    }
    const uint8_t* c = GetCMB64x64(cm);
    if (!c) Fail(Format("combination %d is missing from %s_cmb64.bmp", cm, base.c_str()));
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const uint8_t* o = overlayTexel(v, x, y, 0);
        const uint8_t* mask = overlayTexel(v, x, y, 1);
        int a = o && mask ? mask[2] : 0;
        uint8_t* out = atlas.data() + (static_cast<size_t>((j / 16) * 64 + y) * 1024 + (j % 16) * 64 + x) * 3;
        const uint8_t* ct = c + (y * 64 + x) * 3;
        // A linear blend: ground 100 and overlay 200 at mask 51 give (100 * 204 + 51 * 200) / 255
        // = 120.
        for (int ch = 0; ch < 3; ++ch) out[ch] = static_cast<uint8_t>((ct[ch] * (255 - a) + a * (o ? o[ch] : 0)) / 255);
      }
  }
  FreeDib(overlays);
  // Read before closing, which sets the counter back to 0.
  st.cmb64Loaded = g_cmb.loaded;
  CloseCombinationBitmap();

  // 3. Levels and palette.
  Progress("generating LODs");
  MedianCut cut;
  CalcMedianPalette(atlas.data(), 1024, atlasH, cut);
  std::vector<uint8_t> level64, level32, level16;
  MapToPalette(atlas.data(), level64, level32, level16, 1024, atlasH, cut);
  atlas.reset();

  // 4. Tiles, repeats removed, and the bitmap.
  Progress("looking for repeating textures");
  TracedArray<uint8_t> tileBuffer;
  // A texture has 16 + 4 + 1 = 21 tiles of 256 bytes over its three levels. The buffer holds the
  // smallest level first: with 10 textures, tiles 0 to 9 are the 16 pixel level, 10 to 49 the 32
  // pixel level and 50 to 209 the 64 pixel level.
  if (!tileBuffer.allocate(21ull * 256 * count, kSource, "lpData16x16", "char")) Fail("out of memory (lpData16x16)");
  auto cutTile = [&](const std::vector<uint8_t>& level, int levelWidth, int x0, int y0, int index) {
    uint8_t* out = tileBuffer.data() + 256ull * index;
    for (int y = 0; y < 16; ++y) std::memcpy(out + 16 * y, &level[static_cast<size_t>(y0 + y) * levelWidth + x0], 16);
  };
  std::vector<std::vector<int>> recordTiles(count, std::vector<int>(21));
  for (int j = 0; j < count; ++j) {
    int cx = j % 16, cy = j / 16;
    cutTile(level16, 256, cx * 16, cy * 16, j);
    // Records list the tiles the other way round, finest level first: 0 to 15, then 16 to 19, then
    // 20.
    recordTiles[j][20] = j;
    for (int q = 0; q < 4; ++q) {
      cutTile(level32, 512, cx * 32 + (q % 2) * 16, cy * 32 + (q / 2) * 16, count + 4 * j + q);
      recordTiles[j][16 + q] = count + 4 * j + q;
    }
    for (int q = 0; q < 16; ++q) {
      cutTile(level64, 1024, cx * 64 + (q % 4) * 16, cy * 64 + (q / 4) * 16, 5 * count + 16 * j + q);
      recordTiles[j][q] = 5 * count + 16 * j + q;
    }
  }
  std::vector<int> packedOf(21ull * count);
  std::vector<int> distinct;
  std::unordered_map<std::string, int> seen;
  for (int t = 0; t < 21 * count; ++t) {
    // The full 256 bytes serve as the key, so two tiles merge just when they are identical. The
    // first one seen is kept, and packedOf maps each tile to its place in the bitmap.
    std::string bytes(reinterpret_cast<const char*>(tileBuffer.data() + 256ull * t), 256);
    auto [it, added] = seen.emplace(std::move(bytes), static_cast<int>(distinct.size()));
    if (added) distinct.push_back(t);
    packedOf[t] = it->second;
  }
  const int u = static_cast<int>(distinct.size());
  st.tiles = u;
  ByteWriter textures;
  // A record is 84 bytes of tile numbers, 4 of mean colour, 32 of codes and 8 more, together the
  // 128 that LoadFinalData expects.
  for (int j = 0; j < count; ++j) {
    for (int q = 0; q < 21; ++q) textures.i32(packedOf[recordTiles[j][q]]);
    // 84: mean colour of the 16 x 16 level
    const uint8_t* t16 = tileBuffer.data() + 256ull * j;
    unsigned sum[3] = {};
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) sum[c] += cut.palette[t16[i]][c];
    // The level has 256 pixels, so shifting a sum right by 8 gives the mean.
    textures.u32((sum[2] >> 8) << 16 | (sum[1] >> 8) << 8 | (sum[0] >> 8));
    for (int k = 0; k < 16; ++k) textures.i16(codes[static_cast<size_t>(j) * 16 + k]);
    int plain = static_cast<int>(((keys[j] >> 28) - 1) & 15);
    // The plain texture's record number is also the number of its 16 pixel tile, because that
    // level comes first in the buffer.
    textures.i32(plain < count ? packedOf[plain] : 0);
    textures.i32(0);
  }
  uint8_t fileHeader[14], infoHeader[40];
  if (!FillBmpHeaders(fileHeader, infoHeader, 8, 16 * u, 16)) Fail("texture bitmap too large");
  ByteWriter bmp;
  bmp.bytes(fileHeader, 14);
  bmp.bytes(infoHeader, 40);
  bmp.bytes(cut.palette, sizeof cut.palette);
  for (int t : distinct) bmp.bytes(tileBuffer.data() + 256ull * t, 256);
  tileBuffer.reset();

  // 5. Object tab.
  Progress("Generate Object Tab");
  bool used[kObjectBlocks] = {};
  for (int y = 4; y < mapH - 4; ++y)
    for (int x = 4; x < mapW - 4; ++x) {
      int b = Layer3.at(x, y);
      if (b > 0 && b < kObjectBlocks && ObjectBlocks[b].Count > 0) used[b] = true;
    }
  // Used works in reverse: 1 marks a name that is not needed and 0 one that is.
  for (auto& n : ObjectNames) n.Used = 1;
  // Entry 0 is a blank, so 0 can stand for "no object" in FirstObject and for the end of a chain
  // in Next.
  std::vector<ObjectTabEntry> tab(1, ObjectTabEntry{});
  for (int b = 0; b < kObjectBlocks; ++b) {
    ObjectBlock& block = ObjectBlocks[b];
    block.FirstObject = 0;
    if (!used[b]) continue;
    size_t first = tab.size();
    for (int s = 0; s < std::min<int>(block.Count, kSlotsPerBlock); ++s) {
      ObjectTabEntry e = block.Slots[s];
      std::string n = ObjectName(e.Object);
      // The game's name field is zero-terminated within 15 bytes.
      if (n.empty() || n.size() > 14) {
        Report("BuildFinalData", "object \"%s\" of block %d skipped: its name must have 1 to 14 characters", n.c_str(), b);
        continue;
      }
      ObjectNames[e.Object].Used = 0;
      // Points to the place the next entry will take. Skipped slots take none, so the chain has no
      // gaps: three objects in the first block get Next 2, 3 and 0.
      e.Next = static_cast<int16_t>(tab.size() + 1);
      tab.push_back(e);
    }
    // Every slot was skipped, so FirstObject stays 0 and the block counts as having no objects.
    if (tab.size() == first) continue;
    tab.back().Next = 0;
    block.FirstObject = static_cast<int32_t>(first);
  }
  if (tab.size() >= static_cast<size_t>(kMaxObjectTab))
    Fail(Format("%zu placed objects, the game reads fewer than %d", tab.size(), kMaxObjectTab));
  for (int i = 0; i < kObjectNames; ++i) {
    std::string n = ObjectName(i);
    if (ObjectNames[i].Used != 1 || n.empty() || n.size() > 14) continue;
    // A name that differs from a used one in its first two characters alone is kept as well: if
    // "a_tree.vxf" is used, "b_tree.vxf" is marked too.
    for (int k = 0; k < kObjectNames; ++k)
      if (ObjectNames[k].Used == 0 && ObjectNames[k].Name[0] && NameSuffix(ObjectName(k)) == NameSuffix(n)) {
        ObjectNames[i].Used = 0;
        break;
      }
  }
  int nn = 0;
  // Counts up to the highest used slot, with unused names in between included, since objects refer
  // to names by position.
  for (int i = 0; i < kObjectNames; ++i)
    if (ObjectNames[i].Used == 0) nn = i + 1;
  if (nn >= kMaxObjectNames) Fail("object name 511 is used; the game reads fewer names");
  st.objectNames = nn;
  st.objectTab = static_cast<int>(tab.size());

  // 6. Heights.
  Progress("Generate Mesh Tab");
  // Changes the live height map; the slopes and cell heights below read the flattened values, and
  // the guard puts the old ones back on leaving.
  FlattenLevelAreas();
  FlattenAllRoads();

  // 7. Fine-height patterns.
  Progress("Counting meshes");
  std::vector<Pattern> patterns;
  std::vector<int> cellPattern(static_cast<size_t>(W) * H);
  for (int y = 4; y < mapH - 4; ++y) {
    for (int x = 4; x < mapW - 4; ++x) {
      int h = HeightAt(x, y);
      auto clamp = [](int v) { return std::max(-16, std::min(v, 16)); };
      int dr = Coarsen(clamp(HeightAt(x + 1, y) - h)), dd = Coarsen(clamp(HeightAt(x, y + 1) - h));
      // The diagonal is clamped but not coarsened and is not part of the key; it goes into the
      // pattern's average instead.
      int de = clamp(HeightAt(x + 1, y + 1) - h);
      const int16_t* c = &codes[static_cast<size_t>(cellTexture[static_cast<size_t>(y - 4) * W + (x - 4)]) * 16];
      Pattern p;
      // Going through uint8_t stops a negative slope from spreading into the upper bits: dr = -2
      // and dd = 3 give 0xFE03.
      p.key = static_cast<uint32_t>(static_cast<uint8_t>(dr)) << 8 | static_cast<uint8_t>(dd);
      for (int k = 0; k < 8; ++k) {
        p.nibbles0 |= static_cast<uint32_t>(c[k] & 0xF) << (4 * k);
        p.nibbles1 |= static_cast<uint32_t>(c[8 + k] & 0xF) << (4 * k);
      }
      int index = -1;
      for (size_t i = 0; i < patterns.size() && index < 0; ++i)
        if (patterns[i].key == p.key && patterns[i].nibbles0 == p.nibbles0 && patterns[i].nibbles1 == p.nibbles1)
          index = static_cast<int>(i);
      if (index >= 0) {
        ++patterns[index].count;
        patterns[index].sum += de;
      } else {
        p.dr = dr;
        p.dd = dd;
        p.count = 1;
        p.sum = de;
        index = static_cast<int>(patterns.size());
        patterns.push_back(p);
      }
      cellPattern[static_cast<size_t>(y - 4) * W + (x - 4)] = index;
    }
    if (patterns.size() > static_cast<size_t>(kMaxPatterns)) Fail("MeshTabCounter > 3500");
  }
  st.patterns = static_cast<int>(patterns.size());
  ByteWriter fine;
  for (const Pattern& p : patterns) {
    double a = p.sum / p.count;
    int noise = 0;
    for (int i = 0; i < 4; ++i) {
      // Bilinear over 4 x 4 samples, from 0 at the cell's corner to dr on the right, dd below and
      // a on the diagonal. With dd = 4, dr = 8 and a = 12, sample i = 2, j = 2 lies between 2 and
      // 10, so 6, stored as 48 plus noise.
      double left = p.dd * i / 4.0, right = p.dr + (a - p.dr) * i / 4.0;
      for (int j = 0; j < 4; ++j) {
        int k = i * 4 + j;
        uint32_t word = k < 8 ? p.nibbles0 : p.nibbles1;
        noise = Noise(static_cast<int>((word >> (4 * (k % 8))) & 0xF), noise);
        double v = (left + (right - left) * j / 4.0) * 8 + noise;
        // A height of 16 times 8 is 128, one more than a signed byte holds, so the value is
        // limited before the cast.
        v = std::max(-128.0, std::min(v, 127.0));
        fine.u8(static_cast<uint8_t>(static_cast<int8_t>(static_cast<int>(v))));
      }
    }
  }

  // 8. Block table.
  Progress("Generate Block Tab");
  std::unordered_map<uint64_t, int> blockIndex;
  ByteWriter blocks;
  int nb = 0;
  for (int y = 4; y < mapH - 4; ++y)
    for (int x = 4; x < mapW - 4; ++x) {
      size_t cell = static_cast<size_t>(y - 4) * W + (x - 4);
      int texture = cellTexture[cell], pattern = cellPattern[cell];
      int b = Layer3.at(x, y);
      int entry = b > 0 && b < kObjectBlocks ? ObjectBlocks[b].FirstObject : 0;
      // Texture, pattern and object entry get separate bit ranges, so different triples cannot
      // give the same key.
      uint64_t key = static_cast<uint64_t>(texture) << 40 | static_cast<uint64_t>(pattern) << 20 | static_cast<uint64_t>(entry);
      auto [it, added] = blockIndex.emplace(key, nb);
      if (added) {
        if (nb + 1 >= kMaxBlocks) Fail(Format("more than %d blocks", kMaxBlocks - 1));
        // The pattern fills the low 12 bits and the texture those above: pattern 5 with texture 3
        // gives 12293. With the entry and the padding a record is 8 bytes, as the loader reads it.
        blocks.u32(static_cast<uint32_t>(pattern) | static_cast<uint32_t>(texture) << 12);
        blocks.i16(static_cast<int16_t>(entry));
        blocks.u16(0);
        ++nb;
      }
      uint8_t* t = tiles.data() + 4 * cell;
      // The index is valid for a new block too, because emplace stored nb before it was raised.
      PutU16(t, static_cast<uint16_t>(it->second));
      t[2] = HeightAt(x, y);
      t[3] = static_cast<uint8_t>(pattern >> 8);
    }
  st.blocks = nb;

  // 9. Writing: the data file's sections in order, then both files replace
  // the old ones together.
  Progress("saving .DAT file");
  ByteWriter dat;
  // Each section starts with its tag, the byte length of its header and its counts: 16 bytes with
  // two counts, 12 with one.
  dat.i32(0x1000);
  dat.i32(16);
  dat.i32(W);
  dat.i32(H);
  dat.bytes(tiles.data(), tiles.size());
  dat.i32(0x1001);
  dat.i32(12);
  dat.i32(nb);
  dat.bytes(blocks.out.data(), blocks.out.size());
  dat.i32(0x1002);
  dat.i32(12);
  dat.i32(static_cast<int32_t>(patterns.size()));
  dat.bytes(fine.out.data(), fine.out.size());
  dat.i32(0x1003);
  dat.i32(12);
  dat.i32(count);
  dat.bytes(textures.out.data(), textures.out.size());
  dat.i32(0x1004);
  dat.i32(16);
  dat.i32(nn);
  dat.i32(static_cast<int32_t>(tab.size()));
  // A name record is 15 + 1 + 2 = 18 bytes and an object record below 16; LoadFinalData depends on
  // both sizes.
  for (int i = 0; i < nn; ++i) {
    dat.bytes(ObjectNames[i].Name, 15);
    dat.u8(ObjectNames[i].Used);
    dat.u16(ObjectNames[i].Index);
  }
  for (const auto& e : tab) {
    dat.i32(e.Attribute);
    dat.i32(e.BorderFlags);
    dat.u16(e.Object);
    dat.u16(e.Rotation);
    dat.i16(e.Next);
    dat.u8(e.X);
    dat.u8(e.Y);
  }
  if (!WriteFileReplacing(st.bmpPath, bmp.out) || !WriteFileReplacing(st.datPath, dat.out))
    Fail("cannot write " + st.datPath);
  Progress("Completed");
  return 1;
}

}  // namespace

// Fills a local table set and moves it to out at the very end, so a failed load returns 0 and
// leaves the caller's tables as they were.
int LoadFinalData(const std::string& path, FinalDataTables& out) {
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, file)) {
    Report("LoadFinalData", "Can\xb4t open %s", path.c_str());
    return 0;
  }
  ByteReader r(file);
  FinalDataTables t;
  int32_t tag, size;
  // At most 2^24 cells, which limits the tile table to 64 MB before it is allocated.
  bool ok = r.i32(tag) && r.i32(size) && r.i32(t.width) && r.i32(t.height) && t.width > 0 && t.height > 0 &&
            static_cast<uint64_t>(t.width) * static_cast<uint64_t>(t.height) <= (1ull << 24);
  auto section = [&](int32_t expected, int limit, size_t entry, std::vector<uint8_t>& into, int32_t* second,
                     std::vector<uint8_t>* secondInto, size_t secondEntry, int secondLimit) {
    int32_t n = 0, n2 = 0;
    if (!ok || !r.i32(tag) || !r.i32(size) || !r.i32(n)) return false;
    if (tag != expected) ShowBox("TextureTabHeader", "");
    if (second && !r.i32(n2)) return false;
    // The counts are checked before the resize, so a damaged file cannot ask for a huge buffer.
    if (n < 0 || n >= limit || (second && (n2 < 0 || n2 >= secondLimit))) {
      Report("LoadFinalData", "%s: section %#x holds too many entries", path.c_str(), expected);
      return false;
    }
    into.resize(entry * static_cast<size_t>(n));
    if (!r.bytes(into.data(), into.size())) return false;
    if (second) {
      secondInto->resize(secondEntry * static_cast<size_t>(n2));
      if (!r.bytes(secondInto->data(), secondInto->size())) return false;
    }
    return true;
  };
  if (ok) {
    t.tiles.resize(4ull * t.width * t.height);
    ok = r.bytes(t.tiles.data(), t.tiles.size());
  }
  // Sections are read in the order the export writes them, and the chain stops at the first that
  // fails.
  ok = ok && section(0x1001, kMaxBlocks, 8, t.blocks, nullptr, nullptr, 0, 0) &&
       section(0x1002, 4096, 16, t.patterns, nullptr, nullptr, 0, 0) &&
       section(0x1003, kMaxTextures, 128, t.textures, nullptr, nullptr, 0, 0);
  if (ok) {
    int32_t n2 = 0;
    ok = section(0x1004, kMaxObjectNames, 18, t.names, &n2, &t.objects, 16, kMaxObjectTab);
  }
  if (!ok) {
    Report("LoadFinalData", "%s is not a complete final data file", path.c_str());
    return 0;
  }
  out = std::move(t);
  return 1;
}

int BuildFinalData(const std::string& scenarioName, int) {
  BusyGuard busy;
  try {
    return BuildFinalDataOrThrow(scenarioName);
  } catch (const ExportFailure& failure) {
    // A failure may come while the combination picture is still open, so it is closed here;
    // closing twice does no harm.
    CloseCombinationBitmap();
    g_finalStats.progressText = "Failed";
    ShowBox(failure.text, "BuildFinalData");
    return 0;
  }
}

}  // namespace land
