/*
 * Generates the landscape editor's demo input: a texture set with its pictures, height maps,
 * generator settings, models, object blocks and a text settings file. The set's table and the
 * combination pictures both number their entries through kMixes, so the two must change together.
 * Settings and blocks pass through globals of the land namespace, which are overwritten here and
 * then saved. The models have to be on disk before the blocks are built, because blocks refer to
 * objects by their slot in the scanned directory.
 */
#include "devtools/demodata/LandscapeDemo.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "devtools/demodata/ModelWriter.h"
#include "editor/landscape/FinalData.h"
#include "editor/landscape/Generator.h"
#include "editor/landscape/LoadLandscape.h"
#include "editor/landscape/ObjBlkUnit.h"
#include "editor/landscape/TexturSelektor.h"
#include "editor/landscape/bmp.h"

namespace demoland {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "makeeditdirs: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

// A picture of w x h RGB pixels, top row first.
struct Picture {
  int w, h;
  std::vector<Rgb> px;
  Picture(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height, Rgb{0, 0, 0}) {}
  Rgb& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
};

bool WriteBmp24(const std::string& path, const Picture& p) {
  uint8_t file[14], info[40];
  // The header call takes height before width.
  if (!land::FillBmpHeaders(file, info, 24, p.h, p.w)) return false;
  uint64_t stride = land::BmpRowBytes(static_cast<uint64_t>(p.w), 24);
  std::vector<uint8_t> bytes(file, file + 14);
  bytes.insert(bytes.end(), info, info + 40);
  std::vector<uint8_t> row(stride, 0);
  // BMP stores the bottom row first and each pixel as blue, green, red. The row buffer is as long
  // as the padded stride, and its padding bytes stay zero.
  for (int y = p.h - 1; y >= 0; --y) {
    for (int x = 0; x < p.w; ++x) {
      const Rgb& c = p.px[static_cast<size_t>(y) * p.w + x];
      row[3 * x] = c.b;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.r;
    }
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  return WriteBytes(path, bytes);
}

bool WriteBmp8Grey(const std::string& path, int w, int h, const std::vector<uint8_t>& values) {
  uint8_t file[14], info[40];
  if (!land::FillBmpHeaders(file, info, 8, h, w)) return false;
  std::vector<uint8_t> bytes(file, file + 14);
  bytes.insert(bytes.end(), info, info + 40);
  // Palette entry i is grey i, so a pixel's index is also its height value.
  for (int i = 0; i < 256; ++i) bytes.insert(bytes.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0});
  uint64_t stride = land::BmpRowBytes(static_cast<uint64_t>(w), 8);
  std::vector<uint8_t> row(stride, 0);
  for (int y = h - 1; y >= 0; --y) {
    // Needs w * h values; fewer would read past the end of the vector.
    std::copy(values.begin() + static_cast<long>(y) * w, values.begin() + static_cast<long>(y + 1) * w, row.begin());
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  return WriteBytes(path, bytes);
}

// The look of a base texture at texel (u, v) of a 64-texel tile.
Rgb BaseTexel(int texture, int u, int v) {
  // u and v are not negative, so n runs from 0 to 8 and the colours below stay within a byte.
  int n = ((u * 7 + v * 13) ^ (u * v)) % 9;  // a little grain
  switch (texture) {
    case kGrass: return {static_cast<uint8_t>(60 + n), static_cast<uint8_t>(130 + 2 * n), static_cast<uint8_t>(50)};
    // Green alternates between 120 and 132 in bands 8 texels high, like furrows.
    case kField: return {static_cast<uint8_t>(150 + n), static_cast<uint8_t>(120 + ((v / 8) % 2) * 12), static_cast<uint8_t>(70)};
    case kForest: return {static_cast<uint8_t>(30), static_cast<uint8_t>(80 + 2 * n), static_cast<uint8_t>(35)};
    default: return {0, 0, 0};
  }
}

// Arms of a road piece (bit 0 up, 1 right, 2 down, 3 left), by piece 0..10.
constexpr int kPieceArms[11] = {6, 12, 3, 9, 10, 5, 13, 7, 11, 14, 15};

bool OnRoad(int piece, int u, int v) {
  int arms = kPieceArms[piece];
  // A road is 16 texels wide and centred on the tile, so arms of neighbouring pieces meet at the
  // edge. Piece 0 has arms 6, right and down: (32, 50) is road, (32, 10) is not.
  bool across = u >= 24 && u < 40, along = v >= 24 && v < 40;
  if (across && along) return true;
  if ((arms & 1) && across && v < 32) return true;
  if ((arms & 4) && across && v >= 32) return true;
  if ((arms & 8) && along && u < 32) return true;
  if ((arms & 2) && along && u >= 32) return true;
  return false;
}

// Overlay texel and opacity of texture t at (u, v); opacity 0 = transparent.
void OverlayTexel(int t, int u, int v, Rgb& colour, uint8_t& alpha) {
  colour = {0, 0, 0};
  alpha = 0;
  if (t == kPond) {
    int dx = u - 32, dy = v - 32;
    // The disc spans texels 3 to 61, so the pond never touches the tile's edge.
    if (dx * dx + dy * dy < 30 * 30) {
      colour = {40, 70, static_cast<uint8_t>(140 + (u + v) % 7)};
      alpha = 255;
    }
  } else if (t >= kRoadFamily && t <= kRoadFamily + 10 && OnRoad(t - kRoadFamily, u, v)) {
    colour = {static_cast<uint8_t>(120 + (u * 3 + v) % 5), 110, 95};
    alpha = 230;
  }
}

// Texture numbers: row 0 base, odd rows overlays, even rows their masks.
constexpr int kTileRows = 11;  // up to the masks of row 9 (textures 144..159)

// The texture picture at tile size s (16, 32 or 64): base textures, overlays
// and masks (mask = red opacity, shown as grey in the small pictures).
Picture TexturePicture(int s) {
  Picture p(16 * s, kTileRows * s);
  for (int t = 0; t < 16 * kTileRows; ++t) {
    int row = t / 16, col = t % 16;
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) {
        // Each size samples the same 64-texel tile: at s = 16, one pixel steps 4 texels. All sizes
        // thus show the same layout.
        int u = x * 64 / s, v = y * 64 / s;
        Rgb c{0, 0, 0};
        if (row == 0) {
          c = BaseTexel(t, u, v);
        } else if (row % 2 == 1) {
          uint8_t a;
          OverlayTexel(t, u, v, c, a);
        } else {
          Rgb unused;
          uint8_t a;
          // A mask lies one row, or 16 numbers, below its overlay, so t - 16 names the overlay
          // whose opacity is drawn.
          OverlayTexel(t - 16, u, v, unused, a);
          c = {a, a, a};
        }
        p.at(col * s + x, row * s + y) = c;
      }
  }
  return p;
}

// Combination c's picture: the uniform ones (three variants of each base
// texture) and the mixed ones (a diagonal split of two textures).
struct Mix {
  int a, b;
};
// The first six are the ordered pairs of different textures, the next three are uniform, and the
// last two repeat pairs that the lookup finds earlier. The index is c - 10, so kCombinations may
// not exceed 21.
constexpr Mix kMixes[11] = {{1, 2}, {1, 3}, {2, 1}, {2, 3}, {3, 1}, {3, 2}, {1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}};

Rgb CombinationTexel(int c, int u, int v) {
  if (c >= 1 && c <= 9) {
    // Combinations 1 to 3 show texture 1, 4 to 6 texture 2, 7 to 9 texture 3. For c = 5 the base
    // is 2 and the variant 1, which shifts the grain by (11, 5).
    int base = (c + 2) / 3, variant = (c - 1) % 3;
    Rgb t = BaseTexel(base, (u + 11 * variant) % 64, (v + 5 * variant) % 64);
    return t;
  }
  if (c >= 10 && c < kCombinations) {
    const Mix& m = kMixes[c - 10];
    // The upper left triangle shows a, the rest b, matching the corners that MixedCombination
    // looks up.
    return BaseTexel(u + v < 64 ? m.a : m.b, u, v);
  }
  return {0, 0, 0};
}

Picture CombinationPicture(int s) {
  // The row count rounds up, so a last row that is only partly filled still gets its space.
  Picture p(16 * s, (kCombinations + 15) / 16 * s);
  for (int c = 0; c < kCombinations; ++c)
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) p.at((c % 16) * s + x, (c / 16) * s + y) = CombinationTexel(c, x * 64 / s, y * 64 / s);
  return p;
}

// Expects textures 1 to 3. (2, 3) matches entry 3 and gives 13; (2, 2) finds no pair and gives 17,
// whose mix is {2, 2}. The other two corners have no say.
int MixedCombination(int tl, int br) {
  for (int i = 0; i < 6; ++i)
    if (kMixes[i].a == tl && kMixes[i].b == br) return 10 + i;
  return 10 + 6 + (tl - 1);  // same corners on the diagonal: that texture
}

std::vector<uint8_t> TextureSetBytes() {
  land::ByteWriter w;
  for (int key = 0; key < 65536; ++key) {
    // The key packs four corners as texture minus 1, clockwise from the top left in the highest
    // four bits. 0x0011 has 1 on top and 2 below and gives combination 10; 0x1111 is texture 2
    // throughout and gives 0x80000006, where 6 is the last of its three variants. Corners beyond
    // texture 3 keep -1.
    int tl = (key >> 12) + 1, tr = ((key >> 8) & 15) + 1, br = ((key >> 4) & 15) + 1, bl = (key & 15) + 1;
    int32_t entry = -1;
    if (tl <= 3 && tr <= 3 && br <= 3 && bl <= 3) {
      if (tl == tr && tr == br && br == bl)
        entry = static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(3 * tl));  // three variants
      else
        entry = MixedCombination(tl, br);
    }
    w.i32(entry);
  }
  // The sections have no markers between them, so a reader depends on this order: key table,
  // combination count, combination codes, texture codes, texture flags.
  w.i32(kCombinations);
  for (int c = 0; c < kCombinations; ++c)
    for (int k = 0; k < 16; ++k) {
      // All 16 cells get the code of one texture; for a mixed combination that is its first, a.
      int base = c >= 1 && c <= 9 ? (c + 2) / 3 : c >= 10 ? kMixes[c - 10].a : 0;
      int code = base == kField ? kSoftCode : base == kForest ? 0x0002 : base == kGrass ? 0x0001 : 0;
      w.i16(static_cast<int16_t>(code));
    }
  for (int t = 0; t < land::kTextureNumbers; ++t)
    for (int k = 0; k < 16; ++k) {
      int code = 0;
      // Cells 5, 6, 9 and 10 are the middle four of a 4 x 4 grid; the twelve around them get the
      // other code.
      if (t == kPond) code = (k == 5 || k == 6 || k == 9 || k == 10) ? kPondCode : 0x8010;
      if (t >= kRoadFamily && t <= kRoadFamily + 10) code = kRoadCode;
      w.i16(static_cast<int16_t>(code));
    }
  for (int t = 0; t < land::kTextureNumbers; ++t) w.i32(t == kRoadFamily ? 1 : 0);
  return w.out;
}

bool WriteHeightMaps(const std::string& dir) {
  const int n = 136;
  std::vector<uint8_t> height(static_cast<size_t>(n) * n);
  Picture scan(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The waves add up to at most 38 either way, so the ground stays between 22 and 98 outside
      // the ridge.
      double hx = std::sin(x * 0.07) * 18 + std::cos(y * 0.05) * 14 + std::sin((x + y) * 0.11) * 6;
      double h = 60 + hx;
      // The rise depends on x alone: at x = 135 it adds 72, all of it between y = 90 and y = 91.
      // The sum stays below 255.
      if (x > 90 && y > 90) h += (x - 90) * 1.6;  // a steep ridge in the far corner
      int v = static_cast<int>(std::lround(std::max(0.0, std::min(h, 255.0))));
      height[static_cast<size_t>(y) * n + x] = static_cast<uint8_t>(v);
      scan.at(x, y) = {static_cast<uint8_t>(60 + v / 3), static_cast<uint8_t>(100 + v / 4), static_cast<uint8_t>(50)};
    }
  return WriteBmp8Grey(dir + "/DefaultHeight.bmp", n, n, height) && WriteBmp24(dir + "/DefaultScan.bmp", scan);
}

bool WriteMapGenSettings(const std::string& path) {
  land::MapGenSettings& s = land::g_mapGen;
  s = {};
  // A 5 x 5 kernel with weights in the inner 3 x 3 only; they add up to 12.
  const int filter[25] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 4, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
  std::copy(filter, filter + 25, s.Filter);
  s.SlopeFactor = 0.2f;
  const int rows[6] = {kField, kGrass, kForest, kGrass, kGrass, kForest};
  // Six slots in a row share a texture: slots 0 to 5 are field, and slot 13 falls in row 2,
  // forest.
  for (int slot = 0; slot < 36; ++slot) s.TextureSlot[slot] = rows[slot / 6];
  const int thresholds[7] = {0, 5, 10, 90, 30, 60, 90};
  std::copy(thresholds, thresholds + 7, s.Threshold);
  s.HeightLimit = 95;  // metres
  return land::SaveMapGenSettings(path) == 1;
}

bool WriteModels(const std::string& objectDir) {
  ModelWriter house = makeDemoHouse(), tree = makeDemoTree();
  return house.write(objectDir + "/a_house.vxf") && tree.write(objectDir + "/a_tree.vxf") &&
         makeDemoHouse().write(objectDir + "/z_house.vxf");
}

int Slot(const std::string& name) {
  for (int i = 0; i < land::kObjectNames; ++i)
    if (land::ObjectName(i) == name) return i;
  return -1;
}

// Blocks: 1 a house, 2 two trees, 3 a house with a tree; group 1 "Village",
// group 2 "Trees". Trees do not stand on the pond, houses not on roads.
bool WriteObjectBlocks(const std::string& path, const std::string& objectDir) {
  // The scan comes before the lookups, since the blocks store slot numbers and not file names.
  land::ScanObjectDirectory(objectDir.c_str());
  int house = Slot("a_house.vxf"), tree = Slot("a_tree.vxf");
  if (house < 0 || tree < 0) return false;
  std::memset(land::ObjectBlocks, 0, sizeof land::ObjectBlocks);
  // Count becomes s + 1, so a block's slots must be filled upward from 0. Rotation goes into the
  // high byte: 64 is stored as 16384, and 255 is the largest value that fits.
  auto put = [](int b, int s, int object, int x, int y, int rotation) {
    land::ObjectTabEntry& e = land::ObjectBlocks[b].Slots[s];
    e.Object = static_cast<uint16_t>(object);
    e.X = static_cast<uint8_t>(x);
    e.Y = static_cast<uint8_t>(y);
    e.Rotation = static_cast<uint16_t>(rotation * 256);
    land::ObjectBlocks[b].Count = s + 1;
  };
  put(1, 0, house, 128, 128, 0);
  land::ObjectBlocks[1].GroupMarks[1] = 1;
  put(2, 0, tree, 70, 80, 0);
  put(2, 1, tree, 180, 170, 40);
  land::ObjectBlocks[2].GroupMarks[2] = 1;
  put(3, 0, house, 100, 140, 64);
  put(3, 1, tree, 210, 60, 0);
  land::ObjectBlocks[3].GroupMarks[1] = 1;
  land::g_palette.Reset();
  // These indexes match the GroupMarks set above: blocks 1 and 3 are in group 1, block 2 in group
  // 2.
  land::g_palette.groupNames[1] = "Village";
  land::g_palette.groupNames[2] = "Trees";
  return land::g_objBlkForm.SaveObjectBlocks(path) == 1;
}

bool WriteMapText(const std::string& path) {
  // Binary mode keeps the written \r\n as it is on every platform.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "[TownName]\r\nFontname=Sans\r\nFontSize=6\r\nr=255\r\ng=255\r\nb=255\r\n"
      << "[GoalName]\r\nFontname=Sans\r\nFontSize=5\r\nr=255\r\ng=220\r\nb=0\r\nBorderSize=1\r\n"
      << "[PlatoonName]\r\nFontname=Sans\r\nFontSize=4\r\nr=255\r\ng=255\r\nb=255\r\nSymbolScale=1\r\n";
  return static_cast<bool>(out);
}

}  // namespace

bool WriteDemoEditorFiles(const std::string& target, const std::string& objectDir) {
  namespace fs = std::filesystem;
  const std::string dat = target + "/EditDirs/ScnEdDat";
  const std::string sets = dat + "/TexSets", heights = dat + "/Heightmp", blocks = dat + "/ObjBlocks";
  std::error_code ec;
  // The error code is not looked at; a folder that could not be made shows up as a failed write
  // into it.
  for (const auto& d : {sets, heights, blocks, objectDir}) fs::create_directories(d, ec);
  const std::string base = sets + "/NormandyS";
  // The chain stops at the first failure and leaves the files already written. WriteModels has to
  // stay ahead of WriteObjectBlocks, which looks for its models on disk.
  bool ok = WriteBytes(base + ".txs", TextureSetBytes()) && WriteBmp24(base + "_16.bmp", TexturePicture(16)) &&
            WriteBmp24(base + "_32.bmp", TexturePicture(32)) && WriteBmp24(base + "_64.bmp", TexturePicture(64)) &&
            WriteBmp24(base + "_cmb16.bmp", CombinationPicture(16)) &&
            WriteBmp24(base + "_cmb64.bmp", CombinationPicture(64)) && WriteHeightMaps(heights) &&
            WriteMapGenSettings(sets + "/default.mgs") && WriteModels(objectDir) &&
            WriteObjectBlocks(blocks + "/demo.obs", objectDir) && WriteMapText(target + "/maptext.ini");
  return ok;
}

}  // namespace demoland
