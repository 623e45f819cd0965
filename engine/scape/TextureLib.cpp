// Texture libraries: an index file (.tlb) of texture rectangles in a 256 x 4096
// 8-bit bitmap ("_8.BMP"), eight slots per theatre; the material texture table
// and the pre-scrolled frames of animated textures built from the texture list.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Sky.h"
#include "vxscape.h"

// Fills the library slots from disk, hands their palettes and texels to texture memory, and
// derives the material table and animation frames from the uploaded list. Loading needs two
// passes: pass 0 supplies the counts and sizes from which vxRegisterTextureLibs reserves memory,
// and a later pass reads the pixels and sends each rectangle as a part.
// vxBuildMaterialTextureTable and vxBuildTextureAnims read textureList, so they belong after the
// upload. A refused file leaves its slot with a count of 0, which makes the loops over that slot
// do nothing.
TextureLib textureLibs[kTextureLibSlots];
int32_t materialTextureTable[kMaterialRows][kMaterialVariants];
TextureAnim* textureAnims = nullptr;
int32_t textureAnimCount = 0;

namespace {

// Every animation buffer built so far, [start, end) as arena addresses: faces
// may still show frames of an earlier build.
std::vector<std::pair<uint32_t, uint32_t>> g_animBuffers;

constexpr size_t kBitmapHeaderRead = 4096;  // pass 0 reads only the palette
// One byte per texel behind the pixel offset, so 256 * 4096 = 1048576 bytes of pixels.
constexpr size_t kBitmapBytes = kTextureBitmapPixels + size_t{kTextureBitmapWidth} * kTextureBitmapHeight;

// The top byte is widened before its shift, so a value of 0x80 or more does not run into the sign
// bit of an int. Nothing is bounds-checked here: the caller must have checked the size.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Opens at the end so that tellg gives the size, then reads at most limit bytes. The last resize
// trims the buffer to what really arrived, so an empty or short file still returns true and
// callers must check the size.
bool readFile(const char* path, std::vector<uint8_t>& out, size_t limit) {
  std::ifstream in(plat::resolvePath(path), std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  out.resize(std::min<size_t>(static_cast<size_t>(size), limit));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  out.resize(static_cast<size_t>(in.gcount()));
  return true;
}

// Only the count goes; the palette and shade map stay, and vxRegisterTextureLibs still sends them.
void resetSlot(int slot) { textureLibs[slot].count = 0; }

void refuse(const char* path, const std::string& why, int slot) {
  vxAddToLog("Error vxReadTextureLib", (std::string(path) + ": " + why).c_str());
  resetSlot(slot);
}

// The index file: header, shade map and the entries the count names, all
// inside the file and every rectangle inside the bitmap.
std::string parseIndex(const std::vector<uint8_t>& file, TextureLib& lib) {
  if (file.size() < kTextureLibHeader) return "index file shorter than its header";
  const int32_t count = static_cast<int32_t>(le32(file, 4));
  if (count < 0 || count > kMaxTextureLibEntries) return "entry count out of range";
  // The count is known to be small and not negative by now, so this product can neither wrap nor
  // turn huge.
  if (kTextureLibHeader + size_t{kTextureLibEntrySize} * count > file.size()) return "entries beyond the end of the file";
  // Entries are gathered aside and copied to the library only when the last one has passed, so a
  // bad rectangle never leaves a half-filled slot.
  std::vector<TextureLibEntry> entries(count);
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = kTextureLibHeader + size_t{kTextureLibEntrySize} * i;
    TextureLibEntry& e = entries[i];
    e.id = le32(file, at);
    e.width = static_cast<int32_t>(le32(file, at + 92));
    e.height = static_cast<int32_t>(le32(file, at + 96));
    e.x = static_cast<int32_t>(le32(file, at + 100));
    e.y = static_cast<int32_t>(le32(file, at + 104));
    // x and y count blocks of 16 texels, width and height single texels. The bounds on x and y
    // come first so that 16 * x cannot overflow: x = 15 leaves 256 - 240 = 16 texels of width.
    const bool inside = e.width >= 0 && e.height >= 0 && e.x >= 0 && e.y >= 0 &&
                        e.x <= kTextureBitmapWidth / 16 && e.y <= kTextureBitmapHeight / 16 &&
                        e.width <= kTextureBitmapWidth - 16 * e.x && e.height <= kTextureBitmapHeight - 16 * e.y;
    if (!inside) return "texture " + std::to_string(i) + " lies outside the bitmap";
  }
  lib.first = static_cast<int32_t>(le32(file, 0));
  // vxReadTextureLib afterwards overwrites the first 1024 of these bytes with the colours of the
  // bitmap.
  std::memcpy(lib.palette, file.data() + 8, 2048);
  std::memcpy(lib.shadeMap, file.data() + 8 + 2048, 256);
  std::copy(entries.begin(), entries.end(), lib.entries);
  lib.count = count;
  return {};
}

// Pass 0 has read only the start of the file, so the pixel size is checked only when whole is set.
// The size check must stay first, because the header reads below rely on it.
std::string checkBitmap(const std::vector<uint8_t>& bmp, bool whole) {
  if (bmp.size() < kTextureBitmapPixels) return "bitmap shorter than its header and palette";
  if (bmp[0] != 'B' || bmp[1] != 'M') return "not a bitmap";
  // The height is compared unsigned, so a bitmap stored top-down with a negative height is
  // refused; vxSendTextureLibParts counts on bottom-up rows.
  if (le32(bmp, 18) != kTextureBitmapWidth || le32(bmp, 22) != kTextureBitmapHeight || le16(bmp, 28) != 8 ||
      le32(bmp, 30) != 0)
    return "bitmap is not an uncompressed 8-bit 256 x 4096 image";
  if (whole && bmp.size() < kBitmapBytes) return "bitmap shorter than its pixels";
  return {};
}

}  // namespace

void vxReadTextureLib(const char* indexPath, const char* bitmapPath, int slot, int pass) {
  if (slot < 0 || slot >= kTextureLibSlots) return;
  TextureLib& lib = textureLibs[slot];
  // Emptied before the files are opened, so an unreadable file leaves no textures of an earlier
  // set. In a later pass an unreadable file returns early too, but then the slot keeps what pass 0
  // loaded.
  if (pass == 0) resetSlot(slot);
  std::vector<uint8_t> index;
  if (!readFile(indexPath, index, kTextureLibHeader + size_t{kTextureLibEntrySize} * kMaxTextureLibEntries)) return;
  std::vector<uint8_t> bmp;
  if (!readFile(bitmapPath, bmp, pass == 0 ? kBitmapHeaderRead : kBitmapBytes)) return;
  if (std::string why = checkBitmap(bmp, pass != 0); !why.empty()) return refuse(bitmapPath, why, slot);
  if (std::string why = parseIndex(index, lib); !why.empty()) return refuse(indexPath, why, slot);
  // The colour table starts at byte 54 and stores blue, green, red and a spare byte; this turns it
  // to red first. Colour 1 takes red from byte 60, green from 59 and blue from 58.
  for (int i = 0; i < 256; ++i) {
    lib.palette[4 * i + 0] = bmp[56 + 4 * i];
    lib.palette[4 * i + 1] = bmp[55 + 4 * i];
    lib.palette[4 * i + 2] = bmp[54 + 4 * i];
    lib.palette[4 * i + 3] = bmp[57 + 4 * i];
  }
  if (pass != 0) {
    // A borrowed pointer into the local buffer, valid only during the upload. It must be null
    // again before bmp is destroyed, and vxSendTextureLibParts takes null as nothing to send.
    lib.pixels = bmp.data() + kTextureBitmapPixels;
    vxSendTextureLibParts(slot);
    lib.pixels = nullptr;
  }
}

void vxLoadTextureLib(const char* indexPath, int slot, int pass) {
  if (slot < 0 || slot >= kTextureLibSlots || !indexPath) return;
  std::string bitmap = indexPath;
  // The four characters of the extension make way for the suffix: "a1.tlb" gives "a1_8.BMP". A
  // name shorter than four characters gives just "_8.BMP".
  bitmap = bitmap.substr(0, bitmap.size() >= 4 ? bitmap.size() - 4 : 0) + "_8.BMP";
  if (!plat::fileExists(bitmap)) {
    resetSlot(slot);
    // The last slot may lack its bitmap without a log entry.
    if (slot != 7) vxAddToLog(bitmap.c_str(), "File not found Error !!");
    return;
  }
  vxReadTextureLib(indexPath, bitmap.c_str(), slot, pass);
}

void vxRegisterTextureLibs() {
  // One byte per texel, so the summed areas are the bytes to reserve. Uploading keeps whole 16 x
  // 16 tiles only and so never needs more: a 40 x 20 texture counts 800 bytes here but takes 2 * 1
  // * 256 = 512.
  int64_t sum = 0;
  for (const TextureLib& lib : textureLibs)
    for (int32_t i = 0; i < lib.count; ++i) sum += int64_t{lib.entries[i].width} * lib.entries[i].height;
  // This throws away all parts uploaded before and allocates the palettes, so it must come before
  // the palettes are sent, and the texels have to be sent again afterwards.
  vxSetupTextureLib(9, sum);
  for (int slot = 0; slot < kTextureLibSlots; ++slot) {
    int32_t colours[256];
    std::memcpy(colours, textureLibs[slot].palette, sizeof colours);  // red, green, blue, 0 = 0x00BBGGRR
    vxSendTexturePal(slot + 1, colours, textureLibs[slot].shadeMap);
  }
  vxSendSkyPalette();  // the last palette
}

void vxSendTextureLibParts(int slot) {
  const TextureLib& lib = textureLibs[slot];
  if (!lib.pixels) return;
  for (int32_t i = 0; i < lib.count; ++i) {
    const TextureLibEntry& e = lib.entries[i];
    // An entry without texels (width or height 0) still becomes a part, so
    // that the parts keep their numbers, but an empty one: the buffer handed
    // on is never null.
    std::vector<uint8_t> texels(std::max<size_t>(size_t(e.width) * e.height, 1));
    for (int32_t r = 0; r < e.height && e.width > 0; ++r) {
      // With e.y = 2 and r = 3 the texture row is 35, found at bitmap row 4095 - 35 = 4060.
      const int32_t row = kTextureBitmapHeight - 1 - (16 * e.y + r);  // stored bottom-up
      std::memcpy(texels.data() + size_t(r) * e.width, lib.pixels + size_t(row) * kTextureBitmapWidth + 16 * e.x,
                  e.width);
    }
    const int32_t id = static_cast<int32_t>(e.id);
    // The low 12 bits of the id are joined with the slot so that equal ids in different libraries
    // stay apart; the bits above become the flags. In slot 2, id 0x25003 gives part 0x2003 and
    // flags 0x25, which vxSendTexturePart splits into type 2 and variant 5.
    vxSendTexturePart(slot << 12 | (id & 0xFFF), id >> 12, slot + 1, e.width, e.height, texels.data());
  }
}

void vxLoadTextureLibSet(const char* basePath) {
  auto pathOf = [basePath](int slot) { return std::string(basePath) + std::to_string(slot + 1) + ".tlb"; };
  // This call still sums the counts of the previous set; the one after pass 0 sizes the memory for
  // the new set, so it cannot be dropped or moved behind pass 1.
  vxRegisterTextureLibs();
  for (int slot = 0; slot < kTextureLibSlots; ++slot) vxLoadTextureLib(pathOf(slot).c_str(), slot, 0);
  vxRegisterTextureLibs();
  for (int slot = 0; slot < kTextureLibSlots; ++slot) vxLoadTextureLib(pathOf(slot).c_str(), slot, 1);
}

// ---------------------------------------------------------------- materials

void vxBuildMaterialTextureTable() {
  std::memset(materialTextureTable, 0, sizeof materialTextureTable);
  for (int32_t t = 0; t < textureList.count; ++t) {
    const TextureListEntry& e = textureList.entry[t];
    // Type 1 lands in row 0, and type 0 belongs to no material. If two entries share type and
    // variant, the later one wins. Index 0 doubles as "no texture" in this table.
    if (e.type != 0) materialTextureTable[e.type - 1][e.variant] = t;
  }
  // Gaps take the variant before them: 5, 0, 0, 9 becomes 5, 5, 5, 9. Zeros ahead of the first
  // filled variant remain.
  for (auto& row : materialTextureTable)
    for (int v = 1; v < kMaterialVariants; ++v)
      if (row[v] == 0) row[v] = row[v - 1];
}

uint32_t vxMaterialTexture(int material) {
  const int row = material - 28;
  if (row < 0 || row >= kMaterialRows) return 0;
  const int32_t t = materialTextureTable[row][0];
  if (t <= 0 || t >= textureList.count) return 0;
  // Texture addresses are multiples of 256, which leaves the low byte free for the palette number.
  return textureList.entry[t].address | static_cast<uint32_t>(textureList.entry[t].palette & 0xFF);
}

// ---------------------------------------------------------------- tiling

void vxTileTexture(uint8_t* tiled, const uint8_t* rows, int width, int height) {
  // Each 16 x 16 block becomes 256 consecutive bytes, blocks running left to right, then down. For
  // width 32, row 2 of the second block goes from offset 2 * 32 + 16 = 80 to 256 + 32 = 288.
  // Columns and rows beyond the last whole block are dropped, though the source stride stays the
  // full width.
  const int across = width / 16, down = height / 16;
  for (int by = 0; by < down; ++by)
    for (int bx = 0; bx < across; ++bx)
      for (int r = 0; r < 16; ++r)
        std::memcpy(tiled + 256 * (by * across + bx) + 16 * r, rows + size_t(by * 16 + r) * width + bx * 16, 16);
}

// The inverse of vxTileTexture. Only whole blocks are written, so an edge narrower than 16 keeps
// what rows held before.
void vxUntileTexture(uint8_t* rows, const uint8_t* tiled, int width, int height) {
  const int across = width / 16, down = height / 16;
  for (int by = 0; by < down; ++by)
    for (int bx = 0; bx < across; ++bx)
      for (int r = 0; r < 16; ++r)
        std::memcpy(rows + size_t(by * 16 + r) * width + bx * 16, tiled + 256 * (by * across + bx) + 16 * r, 16);
}

// Rows move down and wrap: with height 4 and shift 1, row 3 lands on row 0. The shift must not be
// negative, or the remainder could be too, and the two buffers must not overlap.
void vxShiftTextureRows(uint8_t* out, const uint8_t* rows, int width, int height, int shift) {
  if (height <= 0) return;
  for (int r = 0; r < height; ++r)
    std::memcpy(out + size_t((r + shift) % height) * width, rows + size_t(r) * width, width);
}

// ---------------------------------------------------------------- animations

namespace {
// Every frame buffer and table built, kept until the engine is released.
std::vector<void*> g_animPages;
std::vector<void*> g_animTables;
}  // namespace

void vxFreeTextureAnims() {
  for (void* p : g_animPages) vxFreePages256(p);
  for (void* t : g_animTables) vxFree(t);
  g_animPages.clear();
  g_animTables.clear();
  // The ranges go together with the pages, so vxTextureAnimHolds recognises no frame until the
  // next build.
  g_animBuffers.clear();
  textureAnims = nullptr;
  textureAnimCount = 0;
}

// Works in two rounds: the first measures each animated texture and gives it an offset, the second
// fills one shared buffer.
void vxBuildTextureAnims() {
  std::vector<TextureAnim> anims;
  int64_t sum = 0;
  for (int32_t t = 0; t < textureList.count; ++t) {
    const TextureListEntry& e = textureList.entry[t];
    if (e.type < 16 || e.type > 23) continue;
    const int s = e.type - 16;
    TextureAnim a{};
    // Types 16 to 19 give steps 1 to 4, types 20 to 23 give -1 to -4. The size is the rows moved
    // per frame, the sign the playing direction.
    a.step = s <= 3 ? s + 1 : 3 - s;
    a.frameCount = e.variant + 1;
    // Rounded down to whole tiles exactly as the upload does, so the size matches the bytes in
    // texture memory: 40 x 32 gives 32 * 32 = 1024.
    a.bytesPerFrame = (e.width & ~15) * (e.height & ~15);
    a.source = t;
    a.bufferOffset = static_cast<int32_t>(sum);
    sum += int64_t{a.frameCount} * a.bytesPerFrame;
    anims.push_back(a);
  }
  // The previous frames stay: faces may still show them until their next step.
  // Only the table that described them goes.
  vxFree(textureAnims);
  textureAnimCount = 0;
  textureAnims = nullptr;
  if (anims.empty()) return;
  auto* buffer = static_cast<uint8_t*>(vxAllocPages256(static_cast<size_t>(sum), ID_LOADIMAGE));
  auto* table = static_cast<TextureAnim*>(vxAlloc(sizeof(TextureAnim) * anims.size(), ID_LOADIMAGE));
  // If either allocation fails the other is given back, and the engine goes on without animations,
  // the globals being empty already.
  if (!buffer || !table) {
    vxFreePages256(buffer);
    vxFree(table);
    return;
  }
  g_animPages.push_back(buffer);
  g_animTables.push_back(table);
  g_animBuffers.emplace_back(plat::arenaOffset(buffer), plat::arenaOffset(buffer) + static_cast<uint32_t>(sum));
  for (TextureAnim& a : anims) {
    const TextureListEntry& e = textureList.entry[a.source];
    const int w = e.width & ~15, h = e.height & ~15;
    const uint8_t* source = vxTextureBytes(e.address, size_t(a.bytesPerFrame));
    // Starts as zeros, so a texture whose bytes cannot be found yields blank frames instead of an
    // unset buffer.
    std::vector<uint8_t> plain(size_t(a.bytesPerFrame)), shifted(size_t(a.bytesPerFrame));
    if (source) vxUntileTexture(plain.data(), source, w, h);
    for (int j = 0; j < a.frameCount; ++j) {
      uint8_t* frame = buffer + a.bufferOffset + size_t(j) * a.bytesPerFrame;
      // Frames are stored for the size of the step alone; vxTextureAnimFrame applies the sign.
      // Step -2 with height 64 shifts frame 3 by 6 rows. A height of 0 must not reach the
      // remainder.
      vxShiftTextureRows(shifted.data(), plain.data(), w, h, h ? (std::abs(a.step) * j) % h : 0);
      vxTileTexture(frame, shifted.data(), w, h);
      a.frames[j] = plat::arenaOffset(frame);
    }
  }
  std::copy(anims.begin(), anims.end(), table);
  // Published only after the frames and the table are complete.
  textureAnims = table;
  textureAnimCount = static_cast<int32_t>(anims.size());
}

bool vxTextureAnimHolds(uint32_t tile) {
  // A tile takes 256 bytes, so it must start at least that far before the end. The test on end
  // keeps the unsigned subtraction from wrapping.
  for (const auto& [start, end] : g_animBuffers)
    if (tile >= start && end >= 256 && tile <= end - 256) return true;
  return false;
}

// Compares with the source texture's address, the palette byte masked off, so a word that already
// shows a generated frame is not found here.
int vxFindTextureAnim(uint32_t textureWord) {
  for (int32_t i = 0; i < textureAnimCount; ++i)
    if (textureList.entry[textureAnims[i].source].address == (textureWord & ~0xFFu)) return i;
  return -1;
}

uint32_t vxTextureAnimFrame(int animation, uint32_t n) {
  if (animation < 0 || animation >= textureAnimCount) return 0;
  const TextureAnim& a = textureAnims[animation];
  const uint32_t count = static_cast<uint32_t>(a.frameCount);
  // n may grow without limit, since the remainder wraps it. A negative step plays backwards: of 4
  // frames, n = 0 gives frame 3 and n = 1 gives frame 2.
  return a.step > 0 ? a.frames[n % count] : a.frames[count - 1 - n % count];
}
