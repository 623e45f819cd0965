/*
 * Checks the host's picture files: screenshots written from the screen frame, palettes read into a
 * colour list, and loading pictures chosen by step and validated on load. The tests run with a
 * scratch installation as the working directory, since a screenshot is saved under a bare file
 * name and read back from there. The screen frame is a global that borrows the fixture's pixel
 * buffer, so it is detached before the fixture goes.
 */
#include <unistd.h>

#include <cstring>

#include "HostTestEnv.h"

namespace fs = std::filesystem;
#include "devtools/demodata/EngineDataWriter.h"
#include "engine/host/EngineHost.h"
#include "engine/render/ColourTables.h"
#include "engine/render/Surface.h"

namespace {

class ScreenOutput : public ScratchInstall {
 protected:
  std::vector<uint16_t> pixels;
  char saved[4096] = {};
  void SetUp() override {
    ScratchInstall::SetUp();
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    vxResetColourFormat();
  }
  void TearDown() override {
    screenFrame.pixels = nullptr;
    // The working directory belongs to the whole process, so it is put back before the base class
    // tears down the scratch installation.
    ASSERT_EQ(::chdir(saved), 0);
    ScratchInstall::TearDown();
  }
  void frame(int w, int h, uint16_t fill) {
    pixels.assign(size_t(w) * h, fill);
    screenFrame.pixels = pixels.data();
    screenFrame.width = w;
    screenFrame.height = h;
    // The pitch counts bytes, two for each 16-bit pixel.
    screenFrame.pitch = 2 * w;
  }
};

TEST_F(ScreenOutput, ScreenshotsTakeTheFirstFreeNumberAndPadTheirRows) {
  struct Case {
    int w, h;
    size_t bytes;
  };
  // Rows hold 3 bytes a pixel, padded to a multiple of 4, after 54 header bytes: 3 pixels take 9,
  // padded to 12; 5 take 15, padded to 16; 640 take 1920 and need no padding.
  for (const Case c : {Case{640, 480, 921654}, Case{3, 2, 54 + 12 * 2}, Case{5, 1, 54 + 16}}) {
    SCOPED_TRACE(c.w);
    frame(c.w, c.h, 0x7C00);  // red
    const std::string name = vxSaveScreenshot("stst");
    const auto bytes = testsupport::readBytes(dir.path() / name);
    ASSERT_EQ(bytes.size(), c.bytes);
    EXPECT_EQ(bytes[54], 0);     // blue
    // The 5-bit red of 0x7C00 is 31, and 31 << 3 = 0xF8. Pixels are stored blue first, so red is
    // the third byte.
    EXPECT_EQ(bytes[56], 0xF8);  // red
    uint32_t image;
    std::memcpy(&image, &bytes[34], 4);
    EXPECT_EQ(image, c.bytes - 54);
  }
  EXPECT_TRUE(fs::exists(dir.path() / "stst002.bmp")) << "stst000 and stst001 were taken";
}

TEST_F(ScreenOutput, PaletteFileGivesColoursAndAShortFileChangesNothing) {
  std::vector<uint8_t> rgb(768, 0);
  rgb[3] = 10, rgb[4] = 20, rgb[5] = 30;
  ASSERT_TRUE(testsupport::writeBytes(dir.path() / "p.pal", rgb));
  ColourList list{};
  EXPECT_EQ(vxLoadPalette(dir.file("p.pal").c_str(), &list), 0);
  // Bytes 3 to 5 are entry 1, and red lands in the lowest byte: 10 = 0x0A, 20 = 0x14, 30 = 0x1E.
  EXPECT_EQ(list.colours[1], 0x001E140A);
  rgb.resize(700);
  ASSERT_TRUE(testsupport::writeBytes(dir.path() / "short.pal", rgb));
  // The 7 is a marker: the 700-byte file is short of the 768 needed, and the failed load must
  // leave it standing.
  list.colours[1] = 7;
  EXPECT_EQ(vxLoadPalette(dir.file("short.pal").c_str(), &list), -1);
  EXPECT_EQ(list.colours[1], 7);
  EXPECT_EQ(vxLoadPalette(dir.file("none.pal").c_str(), &list), -1);
}

TEST_F(ScreenOutput, LoadingStepsChooseTheirProgressPicture) {
  struct Case {
    int step, picture;
  };
  // Step 22 already gives picture 15, and 263 stays there instead of running past it.
  for (const Case c : {Case{0, 0}, Case{11, 7}, Case{22, 15}, Case{263, 15}, Case{2, 1}})
    EXPECT_EQ(vxLoadingPictureOfStep(c.step), c.picture) << c.step;
}

TEST_F(ScreenOutput, LoadingPicturesAreCheckedBeforeUse) {
  LogRecorder log;
  LoadingPicture picture;
  EXPECT_EQ(vxLoadPicture(&picture, 1, "load"), 0);
  EXPECT_TRUE(log.hasTag(vxDataPath(22) + "load01.bmp"));
  ASSERT_TRUE(testsupport::writeBytes(under("SARVATH/Bitmaps/load01.bmp"), demoPictureBytes(30, 5, 1)));
  EXPECT_EQ(vxLoadPicture(&picture, 1, "load"), 1);
  EXPECT_EQ(picture.width, 30);
  // Rows are padded to a multiple of 4, so 30 becomes 32.
  EXPECT_EQ(picture.stride, 32);
  auto damaged = demoPictureBytes(30, 5, 1);
  damaged[22] = 0xFF, damaged[23] = 0x7F;  // a height far beyond the file
  ASSERT_TRUE(testsupport::writeBytes(under("SARVATH/Bitmaps/load02.bmp"), damaged));
  EXPECT_EQ(vxLoadPicture(&picture, 2, "load"), 0);
  // The same object held a good picture a moment ago; a failed load must not leave that one
  // looking loaded.
  EXPECT_FALSE(picture.loaded());
  damaged = demoPictureBytes(30, 5, 1);
  damaged.resize(1000);
  ASSERT_TRUE(testsupport::writeBytes(under("SARVATH/Bitmaps/load03.bmp"), damaged));
  EXPECT_EQ(vxLoadPicture(&picture, 3, "load"), 0);
}

}  // namespace
