/*
 * Writes small TGA and crop files into a scratch directory, reads them back through the image
 * functions and checks pixels, row order, sizes and return values. The tga builder makes the input
 * bytes, and ImageFixture::load puts them on disk and reads them into the image the tests share.
 * Crop tests start from such an image or from rows of alpha values, save a crop file and read it
 * again. The refusal tests also count logged errors, so a changed message prefix breaks them.
 */
#include "engine/render/ImageFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"

namespace {

// A TGA: header, id, colour map and pixels given as BGRA bytes.
std::string tga(int type, int depth, int width, int height, int descriptor, const std::string& id,
                int mapLength, int mapBits, const std::string& pixels) {
  // The header is 18 bytes with its 16-bit values low byte first; entries not set here stay zero.
  // A map of 256 entries, for example, stores 0 and 1 in bytes 5 and 6.
  std::string s(18, '\0');
  s[0] = char(id.size());
  s[1] = mapLength ? 1 : 0;
  s[2] = char(type);
  s[5] = char(mapLength & 0xFF), s[6] = char(mapLength >> 8);
  s[7] = char(mapBits);
  s[12] = char(width & 0xFF), s[13] = char((width >> 8) & 0xFF);
  s[14] = char(height & 0xFF), s[15] = char((height >> 8) & 0xFF);
  s[16] = char(depth);
  s[17] = char(descriptor);
  return s + id + std::string(size_t(mapLength) * ((mapBits + 7) / 8), '\x55') + pixels;
}

// Four BGRA pixels whose blue byte numbers them in file order.
const std::string kFourPixels = std::string("\x01\x10\x20\xFF") + "\x02\x10\x20\xFF" + "\x03\x10\x20\xFF" +
                                "\x04\x10\x20\xFF";

struct ImageFixture : ::testing::Test {
  testsupport::ScratchDir dir{"image_test"};
  TgaImage image{};
  void SetUp() override { vxClearTga(&image); }
  void TearDown() override { vxFreeTgaPixels(&image); }
  int load(const std::string& bytes) {
    testsupport::writeFile(dir.file("in.tga"), bytes);
    return vxLoadTga(&image, dir.file("in.tga").c_str());
  }
  // Loaded pixels are red, green, blue, alpha, so blue is the third byte of four, although the
  // file stores it first.
  int blueAt(int x, int y) const { return image.pixels[(size_t(y) * image.width + x) * 4 + 2]; }
};

TEST_F(ImageFixture, RowOrderFollowsTheDescriptor) {
  struct Case {
    int descriptor;
    int topDown;
    int firstRowBlue;  // blue of image pixel (0, 0)
  } cases[] = {{0, 0, 3}, {0x20, 1, 1}, {0x28, 1, 1}, {0x08, 0, 3}};
  for (const Case& c : cases) {
    ASSERT_EQ(load(tga(2, 32, 2, 2, c.descriptor, "", 0, 0, kFourPixels)), 1) << c.descriptor;
    EXPECT_EQ(image.topDown, c.topDown);
    EXPECT_EQ(blueAt(0, 0), c.firstRowBlue);
    // With the rows flipped, image pixel (1, 1) is the second pixel of the file's first row,
    // number 2; unflipped it is the file's last, number 4.
    EXPECT_EQ(blueAt(1, 1), c.firstRowBlue == 3 ? 2 : 4);
    EXPECT_EQ(image.pixels[0], 0x20);  // red from the file's third byte
    EXPECT_EQ(image.pixels[3], 0xFF);
  }
}

TEST_F(ImageFixture, IdAndColourMapAreSkipped) {
  const std::string file = tga(2, 32, 2, 2, 0x20, "ABCDE", 256, 24, kFourPixels);
  // 18 header bytes, 5 id bytes and 256 * 3 map bytes make 791; this checks the builder before the
  // loader is judged by it.
  ASSERT_EQ(file.find(kFourPixels), 791u);
  ASSERT_EQ(load(file), 1);
  EXPECT_EQ(blueAt(0, 0), 1);
  EXPECT_EQ(blueAt(1, 1), 4);
}

TEST_F(ImageFixture, RefusedPicturesLeaveNothingLoaded) {
  testsupport::EngineLogRecord log;
  const std::string bad[] = {
      tga(10, 32, 2, 2, 0x20, "", 0, 0, kFourPixels),                 // run-length coded
      tga(2, 24, 2, 2, 0x20, "", 0, 0, kFourPixels),                  // no alpha
      tga(2, 32, 0, 2, 0x20, "", 0, 0, kFourPixels),                  // no width
      tga(2, 32, 0x8000, 2, 0x20, "", 0, 0, kFourPixels),             // negative width
      tga(2, 32, 2, 3, 0x20, "", 0, 0, kFourPixels),                  // a row short
      tga(2, 32, 2, 2, 0x20, "", 0, 0, kFourPixels).substr(0, 17),     // half a header
  };
  for (const std::string& b : bad) {
    // A good picture is loaded before each bad one, so the cleared fields below show that the
    // refusal dropped it.
    ASSERT_EQ(load(tga(2, 32, 2, 2, 0x20, "", 0, 0, kFourPixels)), 1);
    EXPECT_EQ(load(b), 0);
    if (b.size() >= 18) {
      EXPECT_EQ(image.loaded, 0);
      EXPECT_EQ(image.pixels, nullptr);
      EXPECT_EQ(image.width, 0);
    }
  }
  EXPECT_EQ(vxLoadTga(&image, dir.file("missing.tga").c_str()), 0);
  // Five files have a full header and each logs once; the half header and the missing file add
  // nothing to this count.
  EXPECT_EQ(log.count("Error vxReadTgaPixels"), 5);
}

TEST_F(ImageFixture, WrittenTgaReadsBack) {
  std::vector<uint8_t> rgba(3 * 2 * 4);
  // The 24 bytes run from 1 to 162 without a repeat, so swapped channels or rows would show.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7 + 1);
  ASSERT_EQ(vxSaveTga(dir.file("out.tga").c_str(), rgba.data(), 3, 2), 1);
  ASSERT_EQ(vxLoadTga(&image, dir.file("out.tga").c_str()), 1);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + rgba.size()), rgba);
}

// An RGBA row from alpha values (colour bytes all 9).
std::vector<uint8_t> alphaRow(const std::vector<int>& alphas) {
  std::vector<uint8_t> row;
  for (int a : alphas) row.insert(row.end(), {9, 9, 9, uint8_t(a)});
  return row;
}

TEST(CropImage, RowRangeIsTheLongestClosedOpaqueRun) {
  struct Case {
    std::vector<int> alphas;
    int start, end;
  } cases[] = {
      {{255, 255, 0, 255, 255, 255, 10}, 3, 6},
      {{0, 255, 255, 255}, 0, 0},               // runs to the last pixel: not counted
      {{255, 0, 255, 255, 255}, 0, 1},          // an earlier closed run stands
      {{255, 255, 0, 255, 255, 0}, 0, 2},       // a tie keeps the first
      {{254, 254}, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> row = alphaRow(c.alphas);
    // The crop only borrows the bytes of row, so it is not given to vxFreeCropPixels.
    CropImage crop{0, 0, int32_t(c.alphas.size()), 1, 0, row.data(), nullptr};
    // The range is half open: in the first case the run at 3, 4 and 5, closed by alpha 10, gives 3
    // and 6.
    const CropRowRange r = vxCropRowRange(&crop, 0);
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.end, c.end);
  }
}

TEST_F(ImageFixture, CroppingClearsFaintAlphaAndRoundTrips) {
  // 4 x 3: alpha 1..3 in the first row and column, the box is the rest.
  const std::vector<int> alphas = {1, 2, 3, 0,  //
                                   3, 4, 255, 0,  //
                                   0, 255, 255, 255};
  std::string pixels;
  for (int a : alphas) pixels += std::string("\x11\x22\x33") + char(a);
  ASSERT_EQ(load(tga(2, 32, 4, 3, 0x20, "", 0, 0, pixels)), 1);
  ASSERT_EQ(vxSaveCropImage(&image, dir.file("a.crp").c_str()), 1);
  // Saving also changes the image in memory: alpha 1 to 3 becomes 0 there, while 4 is kept and
  // counts towards the box.
  for (int i : {0, 1, 2, 4}) EXPECT_EQ(image.pixels[4 * i + 3], 0) << i;
  EXPECT_EQ(image.pixels[4 * 5 + 3], 4);

  CropImage crop{};
  vxInitCropImage(&crop);
  ASSERT_EQ(vxReadCropImage(&crop, dir.file("a.crp").c_str()), 1);
  EXPECT_EQ((std::vector<int>{crop.x, crop.y, crop.width, crop.height}), (std::vector<int>{1, 1, 3, 2}));
  EXPECT_EQ(vxCountAlphaValue(&crop, 255), 4);
  EXPECT_EQ(vxCountAlphaValue(&crop, 4), 1);
  EXPECT_EQ(crop.rowRanges[0].start, 1);  // 4, 255, 0
  EXPECT_EQ(crop.rowRanges[0].end, 2);
  EXPECT_EQ(crop.rowRanges[1].start, 0);  // 255, 255, 255 runs to the end
  EXPECT_EQ(crop.rowRanges[1].end, 0);
  CropImage again{};
  vxInitCropImage(&again);
  // Written again from what was read: the same bytes after the position.
  ASSERT_EQ(vxWriteCropImage(&again, 0, 0, crop.width, crop.height, dir.file("b.crp").c_str(), crop.pixels,
                             crop.width), 1);
  std::string a = testsupport::readFile(dir.file("a.crp")), b = testsupport::readFile(dir.file("b.crp"));
  // 20 header bytes, six pixels of 4 bytes and two row ranges of 4 bytes: 52 in all.
  ASSERT_EQ(a.size(), 20u + 4 * 6 + 4 * 2);
  EXPECT_EQ(a.substr(8), b.substr(8));
  vxFreeCropPixels(&crop);
  vxFreeCropPixels(&again);

  // A fully invisible picture has no box and writes no file.
  ASSERT_EQ(load(tga(2, 32, 2, 2, 0x20, "", 0, 0, std::string(16, '\x02'))), 1);
  // Each alpha is 2, which is cleared like the other values below 4, so no pixel is left to span a
  // box.
  EXPECT_EQ(vxSaveCropImage(&image, dir.file("none.crp").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.crp")));
}

TEST_F(ImageFixture, BadCropFilesAreRefused) {
  testsupport::EngineLogRecord log;
  std::vector<uint8_t> rgba = alphaRow({255, 255, 0, 9});
  CropImage crop{};
  vxInitCropImage(&crop);
  ASSERT_EQ(vxWriteCropImage(&crop, 0, 0, 2, 2, dir.file("ok.crp").c_str(), rgba.data(), 2), 1);
  vxFreeCropPixels(&crop);
  const std::string good = testsupport::readFile(dir.file("ok.crp"));
  std::string hugeWidth = good, badRange = good;
  hugeWidth[11] = 0x7F;
  // The row ranges follow the 20 header bytes and the 16 bytes of the 2 x 2 pixels.
  badRange[20 + 16] = 5;  // row 0 starts past its width
  const std::string bad[] = {good.substr(0, 10), good.substr(0, good.size() - 1), hugeWidth, badRange};
  for (const std::string& b : bad) {
    testsupport::writeFile(dir.file("bad.crp"), b);
    EXPECT_EQ(vxReadCropImage(&crop, dir.file("bad.crp").c_str()), 0);
    EXPECT_EQ(crop.pixels, nullptr);
  }
  EXPECT_EQ(log.count("Error vxReadCropImage"), 4);
}

}  // namespace
