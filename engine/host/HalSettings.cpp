/*
 * Reads the binary display record, checks it, lets a "-PLAY" command line replace the stored
 * choice, and publishes the record with its render size. The check has to come before the
 * selection, because counts and ranges from the file are turned into byte offsets that the
 * accessors do not check. Work is done on a local record, and halRecord is assigned only once
 * every step has passed, so a rejected file leaves the former settings in place.
 */
#include "HalSettings.h"

#include <cstdio>
#include <cstring>

#include "EngineExit.h"
#include "OptionWords.h"
#include "engine/core/DataPaths.h"
#include "engine/core/EngineLog.h"
#include "platform/Platform.h"

RenderSize renderSize;
HalRecord halRecord;

namespace {

// The detail option 0 to 4 picks a row, which is copied over the record's ten detail switches; row
// 0 sets nine of them and row 4 none.
constexpr uint8_t kDetailTable[5][10] = {
    {0, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 0, 1, 1, 1, 0, 0},
    {0, 0, 0, 0, 0, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

struct SizeWord {
  const char* word;
  int32_t value;
};
constexpr SizeWord kWidths[] = {{"-X640", 640},   {"-X800", 800},   {"-X960", 960},   {"-X1024", 1024},
                                {"-X1152", 1152}, {"-X1280", 1280}, {"-X1600", 1600}, {"-X2048", 2048}};
constexpr SizeWord kHeights[] = {{"-Y480", 480},  {"-Y600", 600},   {"-Y720", 720},   {"-Y768", 768},
                                 {"-Y864", 864},  {"-Y1024", 1024}, {"-Y1200", 1200}, {"-Y1536", 1536}};

// Fields 0 to 3 are first driver, driver end, first mode and mode end; device 1, field 2 lies at
// 1036 + 1088 + 8 = 2132.
int deviceField(int device, int field) { return hal::kDeviceBase + hal::kDeviceStride * device + 4 * field; }

// The range is half open, so equal ends mean an empty list and pass.
bool rangeOk(const HalRecord& r, int first, int end, int limit) {
  const int32_t a = r.i32(first), b = r.i32(end);
  return a >= 0 && a <= b && b <= limit;
}

std::string checkDevice(const HalRecord& r, int d) {
  char why[96];
  if (!rangeOk(r, deviceField(d, 0), deviceField(d, 1), hal::kMaxDrivers)) {
    std::snprintf(why, sizeof why, "device %d: driver range", d);
    return why;
  }
  if (!rangeOk(r, deviceField(d, 2), deviceField(d, 3), hal::kMaxModes)) {
    std::snprintf(why, sizeof why, "device %d: display-mode range", d);
    return why;
  }
  // The driver range was checked above, so j stays below kMaxDrivers and the format offsets lie
  // inside the record.
  for (int j = r.i32(deviceField(d, 0)); j < r.i32(deviceField(d, 1)); ++j) {
    const int base = hal::kDriverFormatBase + hal::kDriverStride * j;
    if (!rangeOk(r, base, base + 4, hal::kMaxFormats)) {
      std::snprintf(why, sizeof why, "driver %d: texture-format range", j);
      return why;
    }
  }
  return {};
}

}  // namespace

std::string vxCheckHalRecord(const HalRecord& r) {
  // This goes first because every later read indexes the byte vector without a bounds check.
  if (r.bytes.size() != hal::kRecordSize) return "record size";
  const int32_t devices = r.i32(hal::kDeviceCount);
  if (devices < 0 || devices > hal::kMaxDevices) return "device count";
  for (int d = 0; d < devices; ++d)
    if (std::string why = checkDevice(r, d); !why.empty()) return why;
  const int kind = r.u8(hal::kRendererKind);
  // The kind indexes the width and height words below, so it is limited to 0..2 before they are
  // read.
  if (kind > 2) return "renderer kind";
  const int32_t w = r.i32(hal::kKindWidth + 4 * kind), h = r.i32(hal::kKindHeight + 4 * kind);
  if (w <= 0 || h <= 0 || w > hal::kMaxWidth || h > hal::kMaxHeight) return "render size";
  return {};
}

RenderOptions vxReadRenderOptions(const char* line) {
  RenderOptions o;
  o.play = vxHasOptionNoCase(line, "-PLAY");
  if (!o.play) return o;
  if (vxHasOptionNoCase(line, "-SOFTWARE")) o.kind = 0;
  // Table order decides, not the order on the line: with both "-X640" and "-X1024" the width is
  // 1024. Width and height are set independently, so "-X1024" alone keeps height 480 and succeeds
  // only if the record lists that pair.
  for (const SizeWord& s : kWidths)
    if (vxHasOptionNoCase(line, s.word)) o.width = s.value;
  for (const SizeWord& s : kHeights)
    if (vxHasOptionNoCase(line, s.word)) o.height = s.value;
  if (vxHasOptionNoCase(line, "-BPP16")) o.depth = 16;
  if (vxHasOptionNoCase(line, "-BPP32")) o.depth = 32;
  if (vxHasOptionNoCase(line, "-TRIPLE")) o.triple = 1;
  if (vxHasOptionNoCase(line, "-DOUBLE")) o.triple = 0;
  // The loop bound also keeps the detail level within the five rows of kDetailTable.
  for (int d = 0; d <= 4; ++d) {
    char word[16];
    std::snprintf(word, sizeof word, "-DEVICE%d", d);
    if (vxHasOptionNoCase(line, word)) o.device = d;
    std::snprintf(word, sizeof word, "-DETAIL%d", d);
    if (vxHasOptionNoCase(line, word)) o.detail = d;
  }
  o.emulation = vxHasOptionNoCase(line, "-EMULATION");
  return o;
}

// Works in stages and writes as it goes: display mode, then driver, then texture format. A missing
// device or mode is refused before anything is written, while a refusal for driver or format comes
// after the kind and size have been stored.
int vxSelectDisplayMode(HalRecord& r, const RenderOptions& o, std::string* why) {
  auto refuse = [why](const char* text) {
    if (why) *why = text;
    return 0;
  };
  const int32_t devices = r.i32(hal::kDeviceCount);
  // Software rendering takes its modes from device 0, whatever "-DEVICE" says.
  const int device = o.kind == 0 ? 0 : o.device;
  if (devices < 1 || device >= devices || device >= hal::kMaxDevices) return refuse("no such device");
  int mode = -1;
  for (int m = r.i32(deviceField(device, 2)); m < r.i32(deviceField(device, 3)) && m < hal::kMaxModes; ++m) {
    const int base = hal::kModeBase + hal::kModeStride * m;
    if (r.i32(base) == o.width && r.i32(base + 4) == o.height && r.i32(base + 8) == o.depth) {
      mode = m;
      break;
    }
  }
  if (mode < 0) return refuse("no such display mode");
  r.setU8(hal::kRendererKind, static_cast<uint8_t>(o.kind));
  r.setI32(hal::kKindWidth + 4 * o.kind, o.width);
  r.setI32(hal::kKindHeight + 4 * o.kind, o.height);
  r.setI32(hal::kKindDepth + 4 * o.kind, o.depth);
  // The software renderer needs neither driver nor texture format, so the mode alone completes its
  // selection.
  if (o.kind == 0) return 1;
  int driver = -1;
  for (int j = r.i32(deviceField(device, 0)); j < r.i32(deviceField(device, 1)) && j < hal::kMaxDrivers; ++j) {
    const bool hardware = r.u8(hal::kDriverFlagBase + hal::kDriverStride * j) != 0;
    // The inequality accepts a hardware driver when emulation is off and a driver without the
    // hardware flag when it is on.
    if (hardware != o.emulation) {
      driver = j;
      break;
    }
  }
  if (driver < 0) return refuse(o.emulation ? "no emulation driver" : "no hardware driver");
  r.setU8(hal::kChosenDevice, static_cast<uint8_t>(device));
  r.setU8(hal::kChosenDriver, static_cast<uint8_t>(driver));
  r.setU8(36298, 2);
  r.setU8(36295, 2);
  r.setU8(36296, 1);
  r.setU8(36297, 0);
  // Clearing this byte keeps vxLoadHalSettings from replacing the size just chosen with 640 x 480.
  r.setU8(hal::kFullScreenA, 0);
  r.setU8(36310, 0);
  r.setI32(hal::kTripleBuffer, o.triple);
  std::memcpy(&r.bytes[hal::kDetailSwitches], kDetailTable[o.detail], 10);
  const int formatBase = hal::kDriverFormatBase + hal::kDriverStride * driver;
  int best = -1, bestAlpha = 0;
  for (int t = r.i32(formatBase); t < r.i32(formatBase + 4) && t < hal::kMaxFormats; ++t) {
    const int f = hal::kFormatBase + hal::kFormatStride * t;
    const int32_t alpha = r.i32(f + 60);
    // Formats marked not usable and formats without alpha bits are passed over.
    if (r.i32(f + 68) != 0 || alpha == 0) continue;
    // A format with four bits in each channel ends the search at once, even after one with more
    // alpha. Without it the largest alpha wins, and the strict comparison below keeps the first of
    // equals: alphas 1, 8, 8 choose the second format.
    if (r.i32(f + 12) == 4 && r.i32(f + 28) == 4 && r.i32(f + 44) == 4 && alpha == 4) {
      best = t;
      break;
    }
    if (alpha > bestAlpha) best = t, bestAlpha = alpha;
  }
  if (best < 0) return refuse("no texture format with alpha");
  r.setU8(hal::kChosenFormat, static_cast<uint8_t>(best));
  return 1;
}

// Without "-PLAY" the record is left untouched and the stored choice stands.
int vxParseRenderOptions(const char* line, HalRecord& record) {
  const RenderOptions options = vxReadRenderOptions(line);
  if (!options.play) return 0;
  std::string why;
  const int result = vxSelectDisplayMode(record, options, &why);
  if (!result) {
    char text[160];
    std::snprintf(text, sizeof text, "%s for %d x %d x %d, kind %d, device %d", why.c_str(), options.width,
                  options.height, options.depth, options.kind, options.device);
    vxAddToLog("Setting.HAL", text);
    vxGuardedExit(1);
  }
  return result;
}

// A size of 1024 x 768 gives pitch 2048 and view offsets 192 and 288; at 640 x 480 both offsets
// are 0.
void vxSetRenderSize(int32_t width, int32_t height) {
  renderSize.width = width;
  renderSize.height = height;
  renderSize.pitch = 2 * width;
  renderSize.viewOffsetX = (width - 640) / 2;
  renderSize.viewOffsetY = height - 480;
}

int vxLoadHalSettings(const char* line) {
  const std::string path = vxDataPath(0) + "Setting.HAL";
  FILE* f = std::fopen(plat::resolvePath(path).c_str(), "rb");
  if (!f) {
    vxAddToLog("Error", "Error");
    return 0;
  }
  HalRecord record;
  const size_t got = std::fread(record.bytes.data(), 1, hal::kRecordSize, f);
  // One further read tells a file of exactly the record size from a longer one, which is accepted
  // with a log entry.
  const bool longer = std::fgetc(f) != EOF;
  std::fclose(f);
  if (got != hal::kRecordSize) {
    vxAddToLog("Setting.HAL", "file too short");
    return 0;
  }
  if (longer) vxAddToLog("Setting.HAL", "bytes after the record ignored");
  if (std::string why = vxCheckHalRecord(record); !why.empty()) {
    vxAddToLog("Setting.HAL", why.c_str());
    return 0;
  }
  vxParseRenderOptions(line, record);
  // Read after the options are applied, since they may have changed the renderer kind and with it
  // the words that hold the size.
  const int kind = record.u8(hal::kRendererKind);
  if (record.u8(hal::kFullScreenB) && record.u8(hal::kFullScreenA)) {
    record.setI32(hal::kKindWidth + 4 * kind, 640);
    record.setI32(hal::kKindHeight + 4 * kind, 480);
  }
  vxSetRenderSize(record.i32(hal::kKindWidth + 4 * kind), record.i32(hal::kKindHeight + 4 * kind));
  halRecord = record;
  return 1;
}
