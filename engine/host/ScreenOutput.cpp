// What the engine shows besides the 3-D view: the loading screen and its
// pictures, screenshots, the palette file and the install's language.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EngineHost.h"
#include "HalSettings.h"
#include "ai/SarvathAI.h"
#include "engine/core/DataPaths.h"
#include "engine/core/vxcore.h"
#include "engine/render/ColourTables.h"
#include "platform/Platform.h"

namespace {

// Reads four bytes, lowest first: 36 04 00 00 in hex gives 0x436, or 1078. The top byte is widened
// before its shift so that a value from 0x80 up does not run into the sign of an int. The caller
// must make sure that offset + 3 lies inside the buffer.
uint32_t u32At(const std::vector<uint8_t>& b, size_t offset) {
  return b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 | static_cast<uint32_t>(b[offset + 3]) << 24;
}

// Writes the low byte first, as bitmap headers need it; put32 relies on the same order for its two
// halves.
void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v));
  put16(b, static_cast<uint16_t>(v >> 16));
}

}  // namespace

// A loading picture, an 8-bit bitmap read whole:
//   10 pixel offset (u32), 18 width, 22 height (i32), 28 bits (u16, 8),
//   54 palette (4 bytes an entry), rows bottom-up, each rounded up to 4 bytes.
int vxLoadPicture(LoadingPicture* picture, int number, const char* name) {
  *picture = LoadingPicture{};
  char file[64];
  // The number has at least two digits: "load" with 1 gives load01.bmp, and "zzot00" with 56 gives
  // zzot0056.bmp.
  std::snprintf(file, sizeof file, "%s%02d.bmp", name, number);
  const std::string path = vxDataPath(22) + file;
  FILE* f = std::fopen(plat::resolvePath(path).c_str(), "rb");
  if (!f) {
    vxAddToLog(path.c_str(), "Not found error!");
    return 0;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(f);
  // The 54 header bytes and the 256 palette entries of 4 bytes make 1078 bytes, the least a usable
  // file has. Passing this test also keeps the header reads below inside the buffer.
  if (bytes.size() < 54 + 1024 || bytes[0] != 'B' || bytes[1] != 'M') {
    vxAddToLog(path.c_str(), "Picture header error!");
    return 0;
  }
  const int32_t width = static_cast<int32_t>(u32At(bytes, 18)), height = static_cast<int32_t>(u32At(bytes, 22));
  const uint32_t offset = u32At(bytes, 10);
  const int bits = bytes[28] | bytes[29] << 8;
  // A negative height, which marks a bitmap stored top row first, is refused as well. The limit of
  // 4096 bounds the size computed next.
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || bits != 8) {
    vxAddToLog(path.c_str(), "Picture header error!");
    return 0;
  }
  // Rounds up to a multiple of 4: a width of 5 takes 8 bytes a row, and 8 stays 8.
  const int32_t stride = (width + 3) & ~3;
  // The sum is made in 64 bits, so a huge offset cannot wrap round and pass. The pixels must start
  // behind the palette and end inside the file.
  if (offset < 54 + 1024 || uint64_t(offset) + uint64_t(stride) * height > bytes.size()) {
    vxAddToLog(path.c_str(), "Picture header error!");
    return 0;
  }
  // The file is kept whole, and pixelOffset counts from its first byte. The picture is filled only
  // here, so each failure above leaves it empty.
  picture->file = std::move(bytes);
  picture->width = width;
  picture->height = height;
  picture->stride = stride;
  picture->pixelOffset = offset;
  return 1;
}

// Assigning an empty picture releases the file bytes the old one held.
void vxEndLoadingScreen() {
  for (auto& p : engineHost.progressPictures) p = LoadingPicture{};
  for (auto& p : engineHost.animationPictures) p = LoadingPicture{};
}

void vxLoadingProgress(int step) {
  if (step == 0) {
    // Step 0 loads both sets. A picture that fails to load is logged and stays empty, and loading
    // goes on.
    for (int i = 0; i < 16; ++i) vxLoadPicture(&engineHost.progressPictures[i], i + 1, "load");
    for (int i = 0; i < 20; ++i) vxLoadPicture(&engineHost.animationPictures[i], 56 + i, "zzot00");
  }
  if (step > kLoadingSteps) step = kLoadingSteps;
  // The pictures are drawn only on an own full-screen surface, which this engine does not offer.
  ++engineHost.loadingCounter;
  engineHost.loadingStep = step;
  // The last step frees the pictures, unless bit 4 of _GameType is set; then they stay until
  // vxEndLoadingScreen is called.
  if (step == kLoadingSteps && !(_GameType & 4)) vxEndLoadingScreen();
}

int vxLoadingPictureOfStep(int step) {
  if (step > kLoadingSteps) step = kLoadingSteps;
  // Spreads the steps over pictures 0 to 15, rounding down, so that 15 appears only at the last
  // step.
  const int n = step * 15 / kLoadingSteps;
  return n > 15 ? 15 : n;
}

// The count is only ever raised here: asking for 5 and then for 3 leaves 5.
void vxHoldFrames(int n) {
  if (n > engineHost.holdCount) engineHost.holdCount = n;
}

// A 24-bit bitmap of the frame buffer; rows padded to 4 bytes, bottom row first.
std::string vxSaveScreenshot(const char* prefix) {
  if (!screenFrame.pixels || screenFrame.width <= 0 || screenFrame.height <= 0) return {};
  std::string name;
  // Takes the first number from 000 to 999 whose file cannot be opened. With all of them in use
  // the name stays empty and no picture is saved.
  for (int k = 0; k < 1000; ++k) {
    char candidate[512];
    std::snprintf(candidate, sizeof candidate, "%s%03d.bmp", prefix ? prefix : "", k);
    if (FILE* f = std::fopen(plat::resolvePath(candidate).c_str(), "rb")) {
      std::fclose(f);
      continue;
    }
    name = candidate;
    break;
  }
  if (name.empty()) return {};
  const int32_t w = screenFrame.width, h = screenFrame.height;
  // Three bytes a pixel, rounded up to a multiple of 4: a width of 5 gives 15, stored as 16.
  const uint32_t rowBytes = (3u * w + 3u) & ~3u;
  const uint32_t image = rowBytes * h;
  std::vector<uint8_t> out;
  out.reserve(54 + image);
  out.push_back('B');
  out.push_back('M');
  // The pixels start at byte 54, after a file header of 14 bytes and an info header of 40.
  put32(out, 54 + image);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, w);
  put32(out, h);
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, image);
  put32(out, 640);
  put32(out, 480);
  put32(out, 0);
  put32(out, 0);
  for (int32_t y = h - 1; y >= 0; --y) {
    // The pitch counts bytes, not pixels, so the row address is worked out on a byte pointer.
    const uint16_t* row = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(screenFrame.pixels) +
                                                            int64_t(y) * screenFrame.pitch);
    for (int32_t x = 0; x < w; ++x) {
      // A 24-bit bitmap stores blue, green, red, hence the channels in the order 2, 1, 0.
      out.push_back(static_cast<uint8_t>(vxUnpackChannel(row[x], 2)));
      out.push_back(static_cast<uint8_t>(vxUnpackChannel(row[x], 1)));
      out.push_back(static_cast<uint8_t>(vxUnpackChannel(row[x], 0)));
    }
    for (uint32_t pad = 3u * w; pad < rowBytes; ++pad) out.push_back(0);
  }
  FILE* f = std::fopen(plat::resolvePath(name).c_str(), "wb");
  if (!f) return {};
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // The close is checked too, because buffered data may fail to reach the disk only then.
  if (std::fclose(f) != 0 || !ok) return {};
  return name;
}

// Returns 0 when loaded and -1 on failure, unlike vxLoadPicture, where 1 means success. The file
// holds 256 entries of three bytes, and the first byte of each goes lowest: 1, 2, 3 becomes
// 0x030201.
int vxLoadPalette(const char* path, ColourList* palette) {
  FILE* f = path ? std::fopen(plat::resolvePath(path).c_str(), "rb") : nullptr;
  if (!f) return -1;
  uint8_t rgb[768];
  const size_t got = std::fread(rgb, 1, sizeof rgb, f);
  std::fclose(f);
  if (got != sizeof rgb || !palette) return -1;  // a short file leaves the palette as it was
  for (int i = 0; i < 256; ++i)
    palette->colours[i] = rgb[3 * i] | rgb[3 * i + 1] << 8 | rgb[3 * i + 2] << 16;
  return 0;
}

// Text that does not start with a number also gives 0, the same as a missing value.
int vxReadLanguage() {
  char value[32];
  if (!plat::registryRead(plat::kInstallKey, "Language", value, sizeof value)) return 0;
  return static_cast<int>(std::strtol(value, nullptr, 10));
}
