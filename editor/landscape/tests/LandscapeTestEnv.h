// Shared fixture of the landscape tests: a fresh landscape core, a private
// folder, the boxes shown, and small writers of BMP and landscape fixtures.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/document/ScenarioDocument.h"
#include "editor/landscape/LandscapeCommon.h"
#include "editor/landscape/LoadLandscape.h"
#include "editor/landscape/bmp.h"
#include "platform/Platform.h"

namespace land::test {

struct Box {
  std::string text, caption;
};

struct Rgb {
  uint8_t r, g, b;
};

// Base of the landscape tests. The tested code keeps its data in globals, so SetUp and TearDown
// both reset them and nothing carries over to the next test. A derived fixture calls this SetUp
// first and then adds its own data.
class LandscapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLandscapeState();
    scn::ResetDocument();
    // A fixed seed makes tests that draw from rand15 repeatable.
    plat::srand15(1);
    boxes.clear();
    plat::setMessageBoxObserver([this](const char* text, const char* caption) {
      boxes.push_back({text, caption});
      return 1;
    });
    // The answer is read when a box opens, so a test can switch from OK to Cancel halfway by
    // setting boxAnswer.
    plat::setMessageBoxHandler([this](const char*, const char*) { return boxAnswer; });
    std::string pattern = (std::filesystem::temp_directory_path() / "landscape-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable string, and the finished name is
    // read back from it.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    ResetLandscapeState();
    // Both callbacks hold the this pointer of the fixture, so they must be gone before it is
    // destroyed.
    plat::setMessageBoxObserver(nullptr);
    plat::setMessageBoxHandler(nullptr);
    std::error_code ignored;
    // This overload reports through the error code instead of throwing, so a folder that cannot be
    // removed does not fail the test.
    std::filesystem::remove_all(dir, ignored);
  }

  std::string Path(const std::string& name) const { return dir + "/" + name; }

  static std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  // Little-endian: 0x10000 becomes the bytes 00 00 01 00. The vector must already reach at + 4, as
  // nothing here grows it.
  static void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
  }
  static void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = x & 0xFF;
    v[at + 1] = x >> 8;
  }

  // A bottom-up BMP; rows given top first. 24 bits: pixels as RGB.
  static std::vector<uint8_t> Bmp24(int w, int h, const std::vector<Rgb>& topFirst) {
    // Rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and get (15 + 3) / 4 * 4
    // = 16.
    size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> v(54 + stride * h, 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, static_cast<uint32_t>(v.size()));
    Put32(v, 10, 54);
    Put32(v, 14, 40);
    Put32(v, 18, w);
    Put32(v, 22, h);
    Put16(v, 26, 1);
    Put16(v, 28, 24);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgb& c = topFirst[static_cast<size_t>(y) * w + x];
        // The first row given lands last in the file, and a pixel is stored as blue, green, red.
        uint8_t* p = &v[54 + stride * (h - 1 - y) + 3 * x];
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
      }
    return v;
  }
  // An 8-bit grey BMP (colour i = grey i); colourCount is the header's count.
  static std::vector<uint8_t> Bmp8(int w, int h, const std::vector<uint8_t>& topFirst, int colourCount = 0,
                                   int tableEntries = 256) {
    size_t stride = (static_cast<size_t>(w) + 3) / 4 * 4;
    // With 256 entries of 4 bytes the pixels start at 54 + 1024 = 1078.
    size_t offset = 54 + 4 * tableEntries;
    std::vector<uint8_t> v(offset + stride * h, 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, static_cast<uint32_t>(v.size()));
    Put32(v, 10, static_cast<uint32_t>(offset));
    Put32(v, 14, 40);
    Put32(v, 18, w);
    Put32(v, 22, h);
    Put16(v, 26, 1);
    Put16(v, 28, 8);
    // This count is independent of tableEntries, so header and table can be made to disagree. In
    // an 8-bit BMP, 0 stands for the full 256.
    Put32(v, 46, colourCount);
    for (int i = 0; i < tableEntries; ++i) v[54 + 4 * i] = v[55 + 4 * i] = v[56 + 4 * i] = static_cast<uint8_t>(i);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) v[offset + stride * (h - 1 - y) + x] = topFirst[static_cast<size_t>(y) * w + x];
    return v;
  }

  // A flat height map (and a grey scan beside it) of w x h, loaded.
  void LoadFlatMap(int w, int h, uint8_t height = 10) {
    // The names differ just in Height and Scan, which is how one is found from the other, so both
    // files are written before the load. A second call overwrites them.
    WriteBytes(Path("flatHeight.bmp"), Bmp8(w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, height)));
    WriteBytes(Path("flatScan.bmp"), Bmp24(w, h, std::vector<Rgb>(static_cast<size_t>(w) * h, Rgb{90, 90, 90})));
    LoadHeightmap(Path("flatHeight.bmp"));
  }

  // Matches any part of the text, not the caption, among the boxes since SetUp or the last
  // boxes.clear().
  bool BoxShown(const std::string& text) const {
    for (const auto& b : boxes)
      if (b.text.find(text) != std::string::npos) return true;
    return false;
  }
  bool Reported(const std::string& text) const {
    for (const auto& r : Reports())
      if (r.find(text) != std::string::npos) return true;
    return false;
  }

  std::string dir;
  std::vector<Box> boxes;
  int boxAnswer = 1;
};

}  // namespace land::test
