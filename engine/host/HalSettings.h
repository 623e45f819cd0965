// The display settings record Setting.HAL (36,524 bytes, written by the
// display-setup program). Offsets of what the engine reads and writes:
//
//   1088 d + 1036 .. 1048  device d: first driver, driver end, first mode, mode end (ints)
//   316 j + 8753           driver j: hardware flag (byte)
//   316 j + 9012, 9016     driver j: first texture format, format end (ints)
//   104 t + 18848          texture format t: ints +12 +28 +44 +60 channel bits (+60 alpha),
//                          +68 nonzero = not usable
//   16 m + 32128           display mode m: width, height, depth, one further int
//   36224                  device count (int)
//   36292 .. 36299         chosen device, driver, texture format; hardware-choice bytes
//   36304                  triple-buffer flag (int)
//   36310, 36312           hardware-choice byte; with 36299 both nonzero: render at 640 x 480
//   36313 .. 36322         detail switches
//   36484                  chosen renderer kind: 0 software, 2 hardware
//   36488 / 36500 / 36512 + 4 k   width / height / depth of renderer kind k (0..2)
//
// Every other byte belongs to the display-setup program and stays as read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hal {
constexpr size_t kRecordSize = 36524;
constexpr int kDeviceBase = 1036, kDeviceStride = 1088;
constexpr int kDriverFlagBase = 8753, kDriverFormatBase = 9012, kDriverStride = 316;
constexpr int kFormatBase = 18848, kFormatStride = 104;
constexpr int kModeBase = 32128, kModeStride = 16;
constexpr int kDeviceCount = 36224;
constexpr int kChosenDevice = 36292, kChosenDriver = 36293, kChosenFormat = 36294;
constexpr int kTripleBuffer = 36304;
constexpr int kFullScreenA = 36299, kFullScreenB = 36312;
constexpr int kDetailSwitches = 36313;
constexpr int kRendererKind = 36484;
constexpr int kKindWidth = 36488, kKindHeight = 36500, kKindDepth = 36512;
// What fits the record's tables.
constexpr int kMaxDevices = 8, kMaxDrivers = 31, kMaxFormats = 126, kMaxModes = 256;
constexpr int32_t kMaxWidth = 2048, kMaxHeight = 1536;
}  // namespace hal

struct HalRecord {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(hal::kRecordSize, 0);

  int32_t i32(int offset) const {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[offset + i];
    return static_cast<int32_t>(v);
  }
  void setI32(int offset, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  uint8_t u8(int offset) const { return bytes[offset]; }
  void setU8(int offset, uint8_t value) { bytes[offset] = value; }
};

// Why a record cannot be used; empty when every count, range and size is sound.
std::string vxCheckHalRecord(const HalRecord& record);

// The render options of a "-PLAY" line (whole words, any case).
struct RenderOptions {
  bool play = false;
  int kind = 2;
  int32_t width = 640, height = 480, depth = 16;
  int triple = 0, device = 0, detail = 0;
  bool emulation = false;
};
RenderOptions vxReadRenderOptions(const char* line);

// 1 when the record lists the choice (written into it), else 0 and `why` says what is missing.
int vxSelectDisplayMode(HalRecord& record, const RenderOptions& options, std::string* why = nullptr);

// The engine's render size and the view offsets of the message window.
struct RenderSize {
  int32_t width = 640, height = 480, pitch = 1280;
  int32_t viewOffsetX = 0, viewOffsetY = 0;
};
extern RenderSize renderSize;
extern HalRecord halRecord;

// Reads "Setting.HAL" of data folder 0 and sets the render size. A missing or
// unusable file is logged and keeps the size; a "-PLAY" choice the record
// cannot supply is logged and ends the process with code 1.
// Returns 1 when the record was taken.
int vxLoadHalSettings(const char* line);
// The parse and selection on a loaded record: the selection's result, or 0 without "-PLAY".
int vxParseRenderOptions(const char* line, HalRecord& record);
void vxSetRenderSize(int32_t width, int32_t height);
