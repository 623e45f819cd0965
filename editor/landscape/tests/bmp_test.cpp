/*
 * Exercises LoadBMP, CreateDib and FillBmpHeaders with small bitmaps that are built in memory,
 * written to a test path and loaded back. LoadBMP takes the wanted bit depth first and the depth
 * expected of the file second, and returns 1 or 0. Pixels are checked with row 0 as the top row.
 * Damaged files are made by patching header fields of a good bitmap at their byte offsets.
 */
#include "LandscapeTestEnv.h"

namespace land::test {
namespace {

using BmpTest = LandscapeTest;

TEST_F(BmpTest, TwentyFourBitFileLoadsUprightInDesktopFormat) {
  std::vector<Rgb> px = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255},
                         {0, 0, 0},   {8, 4, 8},   {128, 128, 128}, {255, 255, 0}};
  WriteBytes(Path("a.bmp"), Bmp24(4, 2, px));
  DibImage image;
  ASSERT_EQ(LoadBMP(Path("a.bmp"), image, 16, 24), 1);
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 2);
  // (8, 4, 8) is the smallest step in 5-6-5: 8 >> 3, 4 >> 2 and 8 >> 3 are each 1, giving 0x0800 +
  // 0x0020 + 0x0001 = 0x0821.
  const uint16_t expected[2][4] = {{0xF800, 0x07E0, 0x001F, 0xFFFF}, {0x0000, 0x0821, 0x8410, 0xFFE0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.pixel16(x, y), expected[y][x]) << x << "," << y;
}

// Rows of 3 pixels are 9 bytes (24 bits) or 3 bytes (8 bits) padded to 12 or
// 4: reading them without the padding would shear the picture.
TEST_F(BmpTest, PaddedRowsLoadUpright) {
  std::vector<Rgb> px;
  for (int i = 0; i < 9; ++i) px.push_back({static_cast<uint8_t>(i * 8), 0, 0});
  WriteBytes(Path("p24.bmp"), Bmp24(3, 3, px));
  DibImage image;
  ASSERT_EQ(LoadBMP(Path("p24.bmp"), image, 24, 24), 1);
  // Red is the third byte of a pixel: pixel 4 is row 1, byte 5, value 32.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(image.row(i / 3)[3 * (i % 3) + 2], i * 8) << i;

  std::vector<uint8_t> grey = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  WriteBytes(Path("p8.bmp"), Bmp8(3, 3, grey));
  ASSERT_EQ(LoadBMP(Path("p8.bmp"), image, 8, 8), 1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(image.row(i / 3)[i % 3], i + 1) << i;
}

TEST_F(BmpTest, EightBitColourCountZeroMeansAllColours) {
  // Index 200 lies beyond a short table: only a count of 0 read as 256 finds it.
  WriteBytes(Path("c.bmp"), Bmp8(4, 1, {200, 10, 255, 0}, 0));
  DibImage image;
  ASSERT_EQ(LoadBMP(Path("c.bmp"), image, 16, 8), 1);
  EXPECT_EQ(image.pixel16(0, 0), DesktopPixel(200, 200, 200));
  EXPECT_EQ(image.pixel16(2, 0), 0xFFFF);
  ASSERT_EQ(LoadBMP(Path("c.bmp"), image, 8, 8), 1);
  EXPECT_EQ(image.colour(255)[0], 255);
}

TEST_F(BmpTest, DamagedFilesAreRefusedAndKeepThePicture) {
  DibImage image;
  ASSERT_EQ(CreateDib(image, 2, 16, 2), 1);
  // A marker pixel: a refused load must leave both the size and this value as they were.
  image.row16(0)[0] = 0x1234;
  auto good = Bmp8(4, 4, std::vector<uint8_t>(16, 7));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto notBm = good;
  notBm[0] = 'X';
  cases.push_back({"no BM", notBm});
  auto colours = good;
  // Offset 46 is the colour count, 32 bytes into the info header that follows the 14-byte file
  // header.
  Put32(colours, 46, 300);
  cases.push_back({"300 colours", colours});
  auto wide = good;
  Put32(wide, 18, 100000);
  cases.push_back({"width beyond the data", wide});
  auto negative = good;
  Put32(negative, 18, static_cast<uint32_t>(-4));
  cases.push_back({"negative width", negative});
  auto huge = good;
  // The product is 2^60, which wraps to 0 in 32 bits and would then pass a length check.
  Put32(huge, 18, 0x40000000);
  Put32(huge, 22, 0x40000000);
  cases.push_back({"size overflows", huge});
  cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 30)});
  cases.push_back({"short pixels", std::vector<uint8_t>(good.begin(), good.end() - 5)});
  auto compressed = good;
  Put32(compressed, 30, 1);
  cases.push_back({"compressed", compressed});
  // The same image serves every case, so a load that altered it would also fail the cases after
  // it.
  for (const auto& c : cases) {
    WriteBytes(Path("bad.bmp"), c.bytes);
    EXPECT_EQ(LoadBMP(Path("bad.bmp"), image, 8, 8), 0) << c.what;
    EXPECT_EQ(image.width, 2) << c.what;
    EXPECT_EQ(image.row16(0)[0], 0x1234) << c.what;
  }
  EXPECT_EQ(LoadBMP(Path("missing.bmp"), image, 8, 8), 0);
  EXPECT_TRUE(Reported("Can\xb4t open"));
}

TEST_F(BmpTest, OtherBitCountShowsTheBoxAndStillConverts) {
  // A file whose header claims 24 bits, asked for as 8: the box, then the
  // rows read as 8-bit indices through the colour table.
  auto mislabelled = Bmp8(4, 1, {3, 9, 27, 81});
  // Offset 28 is the bit count; the pixel data stays 8-bit.
  Put16(mislabelled, 28, 24);
  WriteBytes(Path("t.bmp"), mislabelled);
  DibImage image;
  EXPECT_EQ(LoadBMP(Path("t.bmp"), image, 8, 8), 1);
  EXPECT_TRUE(BoxShown("BMPInfoHeader.BitCount!=SourceBPP\n24!=8"));
  EXPECT_EQ(image.row(0)[3], 81);
  // The other way the rows are too short for 24 bits and the load is refused.
  boxes.clear();
  // Eight pixel bytes are there, but 4 x 2 at 24 bits needs 24.
  WriteBytes(Path("g.bmp"), Bmp8(4, 2, std::vector<uint8_t>(8, 50)));
  EXPECT_EQ(LoadBMP(Path("g.bmp"), image, 16, 24), 0);
  EXPECT_TRUE(BoxShown("BMPInfoHeader.BitCount!=SourceBPP\n8!=24"));
}

TEST_F(BmpTest, HeadersForWritingArePaddedAndBottomUp) {
  uint8_t file[14], info[40];
  ASSERT_TRUE(FillBmpHeaders(file, info, 24, 20, 37));
  // 37 pixels take 111 bytes, padded to 112; 54 is the 14-byte file header plus the 40-byte info
  // header.
  EXPECT_EQ(GetU32(file + 2), 54u + 112u * 20u);
  EXPECT_EQ(GetU32(file + 10), 54u);
  EXPECT_EQ(static_cast<int32_t>(GetU32(info + 8)), 20);
  EXPECT_EQ(GetU32(info + 20), 112u * 20u);
  EXPECT_EQ(GetU32(info + 32), 0u);
  ASSERT_TRUE(FillBmpHeaders(file, info, 8, 32, 16));
  // 1078 is 54 plus 256 colours of 4 bytes.
  EXPECT_EQ(GetU32(file + 2), 1078u + 512u);
  EXPECT_EQ(GetU32(info + 32), 256u);
  EXPECT_EQ(GetU32(info + 36), 256u);
  // About 14.7 billion bytes, more than the 32-bit size fields can hold.
  EXPECT_FALSE(FillBmpHeaders(file, info, 24, 70000, 70000));
}

TEST_F(BmpTest, CreateDibRefusesImpossibleSizes) {
  DibImage image;
  EXPECT_EQ(CreateDib(image, 0, 16, 4), 0);
  EXPECT_EQ(CreateDib(image, 4, 12, 4), 0);
  EXPECT_EQ(CreateDib(image, 100000, 16, 100000), 0);
  ASSERT_EQ(CreateDib(image, 3, 16, 2), 1);
  // Two rows of 3 * 2 bytes without padding; rows rounded up to 4 bytes would make 16.
  EXPECT_EQ(image.bits.size(), 12u);
  EXPECT_EQ(static_cast<int32_t>(GetU32(image.header.data() + 22)), -2);  // top-down
  EXPECT_EQ(GetU32(image.header.data() + 54), 0xF800u);
}

}  // namespace
}  // namespace land::test
