/*
 * Fills a settings record at fixed offsets and dumps its bytes to a file. Devices point to ranges
 * of drivers and modes, and drivers to ranges of texture formats, each range given as a first
 * index and an end index that is not included. The tables above the code must therefore keep their
 * order.
 */
#include "HalWriter.h"

#include <cstdio>

namespace {

struct Mode {
  int32_t width, height, depth;
};
constexpr Mode kModes[] = {{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}};

struct Format {
  int32_t red, green, blue, alpha;
};
// Driver 0 (hardware): a 5/5/5/1 format, then 4/4/4/4. Driver 1 (emulation): 4/4/4/4.
constexpr Format kFormats[] = {{5, 5, 5, 1}, {4, 4, 4, 4}, {4, 4, 4, 4}};

// The four bit counts sit 16 bytes apart, from offset 12 to 60 of format t's entry.
void setFormat(HalRecord& r, int t, const Format& f) {
  const int base = hal::kFormatBase + hal::kFormatStride * t;
  r.setI32(base + 12, f.red);
  r.setI32(base + 28, f.green);
  r.setI32(base + 44, f.blue);
  r.setI32(base + 60, f.alpha);
  r.setI32(base + 68, 0);
}

}  // namespace

HalRecord demoHalRecord() {
  HalRecord r;
  r.setI32(hal::kDeviceCount, 1);
  r.setI32(hal::kDeviceBase + 0, 0);   // drivers 0..1
  r.setI32(hal::kDeviceBase + 4, 2);
  r.setI32(hal::kDeviceBase + 8, 0);   // modes 0..2
  r.setI32(hal::kDeviceBase + 12, 3);
  r.setU8(hal::kDriverFlagBase, 1);
  r.setU8(hal::kDriverFlagBase + hal::kDriverStride, 0);
  // Driver 0 owns formats 0 and 1, driver 1 only format 2.
  r.setI32(hal::kDriverFormatBase, 0);
  r.setI32(hal::kDriverFormatBase + 4, 2);
  r.setI32(hal::kDriverFormatBase + hal::kDriverStride, 2);
  r.setI32(hal::kDriverFormatBase + hal::kDriverStride + 4, 3);
  for (int t = 0; t < 3; ++t) setFormat(r, t, kFormats[t]);
  for (int m = 0; m < 3; ++m) {
    const int base = hal::kModeBase + hal::kModeStride * m;
    r.setI32(base, kModes[m].width);
    r.setI32(base + 4, kModes[m].height);
    r.setI32(base + 8, kModes[m].depth);
  }
  r.setU8(hal::kRendererKind, 0);
  // Each of the three kinds gets the same size, not just the chosen kind 0.
  for (int k = 0; k < 3; ++k) {
    r.setI32(hal::kKindWidth + 4 * k, 640);
    r.setI32(hal::kKindHeight + 4 * k, 480);
    r.setI32(hal::kKindDepth + 4 * k, 16);
  }
  return r;
}

bool writeDemoHal(const std::string& path) {
  const HalRecord r = demoHalRecord();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(r.bytes.data(), 1, r.bytes.size(), f) == r.bytes.size();
  // The file is closed even after a short write, and a failed close also counts as failure.
  return std::fclose(f) == 0 && ok;
}
