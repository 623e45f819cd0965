/*
 * Calls the face, span and line drawers directly and compares the surface with exact pixels. A
 * test builds a small mesh, places one face and runs the drawer that the face's mode selects; the
 * result is read as touched rows, changed points or the set of colours. Expected colours come from
 * a palette, a shade row and a texel index, so a wrong choice of any of them shows as a wrong
 * pixel. Clipping, bad input and the caching of vertex light are covered too. The last test draws
 * random faces with both span forms and requires equal pictures.
 */
#include "PipelineTestEnv.h"

#include <cmath>
#include <iterator>

namespace {

using Points = std::vector<std::pair<int, int>>;

// The light points along -y, so a normal of (0, -1, 0) gets level 30, the brightest, and (0, 1, 0)
// level 2.
class FaceDrawerTest : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    renderFrame.viewLightVector = {0, -kFixOne, 0};
    vxBuildFogPalette();
  }
  // Gives each face three vertices of its own, starting at 3 * face, so a mesh needs three per
  // triangle and moving one face leaves the others alone.
  void triangle(TestPart& mesh, int face, double x0, double y0, double x1, double y1, double x2, double y2,
                uint32_t texture, uint32_t flags) {
    mesh.at(3 * face, x0, y0);
    mesh.at(3 * face + 1, x1, y1);
    mesh.at(3 * face + 2, x2, y2);
    mesh.face(face) = Face{3 * face, 3 * face + 1, 3 * face + 2, texture, 0, flags};
  }
  // Uses vertices 0 to 3 and face 0, so a mesh holds one quad at a time. The corners are joined in
  // the order given.
  void quad(TestPart& mesh, const double (&xy)[8], uint32_t texture, uint32_t flags) {
    for (int k = 0; k < 4; ++k) mesh.at(k, xy[2 * k], xy[2 * k + 1]);
    mesh.face(0) = Face{0, 1, 2, texture, 3, flags | face::kQuad};
  }
  void draw(ActorPart* part, int32_t face) {
    const int32_t index = place(part, face);
    // The low five bits of the flags are the mode and index the drawer table; higher bits, such as
    // the grid counts, must be masked off or they would index past the mode.
    renderModeTable[part->lods[0].faces.get()[face].flags & 0x1F](index);
  }
};

TEST_F(FaceDrawerTest, TexturedTrianglesReachOneRowLowerThanEveryOtherFace) {
  setTile(1, [](int) { return 5; });
  struct Case {
    uint32_t mode;
    bool quad;
    int lastRow;
  };
  // The shapes run down to y = 700, so the clip and not the face decides the last row. Triangle
  // modes 8, 9 and 11 end on row 478; modes 0, 4, 10 and the quads end on 477.
  const Case cases[] = {{0, false, 477},  {8, false, 478},  {9, false, 478},  {11, false, 478}, {4, false, 477},
                        {10, false, 477}, {16, true, 477},  {24, true, 477},  {20, true, 477},  {26, true, 477}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    clearSurface();
    TestPart mesh(4, 1);
    // Modes below 4 and mode 16 take the word as a plain colour; the others need a tile and
    // palette.
    const uint32_t texture = c.mode < 4 || c.mode == 16 ? 0x1234 : textureWord(1, 1);
    if (c.quad)
      quad(mesh, {100, 10, 500, 10, 500, 700, 100, 700}, texture, c.mode);
    else
      triangle(mesh, 0, 100, 10, 500, 10, 300, 700, texture, c.mode);
    draw(mesh.part, 0);
    EXPECT_EQ(rowsTouched(), (std::pair<int, int>{10, c.lastRow}));
  }
}

TEST_F(FaceDrawerTest, ClippedSpanSamplesFromTheCutOffStart) {
  // xL = -10, xR = 89: N = 100, step 0xFFFFF / 100, the span starts 10 steps in.
  setTile(2, [](int t) { return (t * 7 + 3) & 0xFF; });
  TextureLine line;
  // Sixteen texels spread over 0..255 (15 * 17 = 255). The tile maps them by t * 7 + 3, and as 7
  // is odd, different texels give different indices.
  for (int k = 0; k < 16; ++k) line.texel[k] = static_cast<uint8_t>(k * 17);
  // The span reads its palette and shade row from this global, so it must be set before the call.
  spanShade = vxShadeSelector(1, 0);
  const int row = 100;
  // The pointer is to column 0 of the row, not to the span's start, which lies left of it.
  vxFlatSpanClipped(surface_->pixels16() + row * kWidth, row, -10, 89, textureWord(2, 1), &line);
  EXPECT_EQ(changedPixels(), 90);
  // 0xFFFFF / 100 = 10485. Ten steps in, 104850 >> 16 = 1; at the right end 99 * 10485 >> 16 = 15,
  // still inside the line.
  const uint32_t step = 0xFFFFF / 100;
  for (int x = 0; x < 90; ++x) {
    const int sample = static_cast<int>(((x + 10) * step) >> 16);
    const uint8_t index = static_cast<uint8_t>((line.texel[sample] * 7 + 3) & 0xFF);
    ASSERT_EQ(pixel(x, row), entry(1, 0, index)) << "pixel " << x;
  }
  EXPECT_EQ(((10 * step) >> 16), 1u) << "pixel 0 shows sample 1";
  EXPECT_EQ(pixel(90, row), kBackground);
}

TEST_F(FaceDrawerTest, FacesCrossingTheLeftEdgeStayInsideTheirRows) {
  TestPart mesh(3, 1);
  triangle(mesh, 0, -50, 100, 100, 100, 100, 200, 0x2222, 0);
  draw(mesh.part, 0);
  // Rows follow one another in memory, so a span starting left of column 0 without being cut would
  // land in the last columns of the row above.
  for (int y = 99; y <= 200; ++y) EXPECT_EQ(pixel(kWidth - 1, y), kBackground) << "row " << y;
  EXPECT_EQ(pixel(0, 100), 0x2222);
  EXPECT_EQ(pixel(100, 100), 0x2222) << "the right end pixel belongs to the span";
  EXPECT_EQ(pixel(101, 100), kBackground);
}

TEST_F(FaceDrawerTest, FacesThatCoverNoRowOrLieOutsideDrawNothing) {
  struct Case {
    const char* what;
    double xy[8];
    bool quad;
    uint32_t mode;
  };
  // Triangles use the first six numbers; the final pair only fills the array. The bow-ties and the
  // quad with two upward points have corners that do not go round in one direction.
  const Case cases[] = {
      {"triangle at one height", {100, 50, 300, 50, 200, 50, 0, 0}, false, 0},
      {"triangle left of the clip", {-300, 50, -10, 60, -100, 200, 0, 0}, false, 8},
      {"triangle right of the clip", {640, 50, 700, 60, 800, 200, 0, 0}, false, 8},
      {"triangle below the frame", {10, 490, 100, 500, 50, 600, 0, 0}, false, 0},
      {"bow-tie quad", {100, 100, 300, 300, 300, 100, 100, 300}, true, 16},
      {"bow-tie grid quad", {100, 100, 300, 300, 300, 100, 100, 300}, true, 24},
      {"quad with two upward points", {100, 100, 200, 250, 300, 100, 200, 300}, true, 16},
      {"grid quad with coincident corners", {50, 50, 50, 50, 50, 50, 50, 50}, true, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPart mesh(4, 1);
    const uint32_t texture = c.mode == 0 || c.mode == 16 ? 0x1234 : textureWord(0, 1);
    if (c.quad)
      quad(mesh, c.xy, texture, c.mode);
    else
      triangle(mesh, 0, c.xy[0], c.xy[1], c.xy[2], c.xy[3], c.xy[4], c.xy[5], texture, c.mode);
    draw(mesh.part, 0);
    EXPECT_EQ(changedPixels(), 0);
  }
  // The same outline with its corners in monotone order draws.
  TestPart mesh(4, 1);
  quad(mesh, {100, 100, 300, 100, 300, 300, 100, 300}, 0x1234, 16);
  draw(mesh.part, 0);
  // Columns 100 to 300 count both ends, 201 in all; rows 100 to 299 leave out the bottom one, 200.
  EXPECT_EQ(changedPixels(), 201 * 200) << "the right end pixel is part of the span";
}

TEST_F(FaceDrawerTest, LinesWriteExactlyTheirPixels) {
  struct Case {
    int x0, y0, x1, y1;
    Points expected;
  };
  // A line leaves out its end point, so the same line drawn backwards covers other pixels: 1 to 4
  // gives 1, 2, 3 but 4 to 1 gives 4, 3, 2. In the steep line x grows by 2/6 a row, rounded down,
  // so after three rows it is just short of 3 and row 5 still shows column 2. Column 0, like row
  // 0, stays empty in the very long line.
  const Case cases[] = {
      {5, 5, 5, 5, {}},
      {0, 0, 10, 0, {}},  // row 0 is never written
      {1, 1, 4, 1, {{1, 1}, {2, 1}, {3, 1}}},
      {4, 1, 1, 1, {{2, 1}, {3, 1}, {4, 1}}},
      {2, 2, 4, 8, {{2, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 6}, {3, 7}}},
      {636, 10, 644, 12, {{636, 10}, {637, 10}, {638, 10}, {639, 10}}},
      {-100000000, 20, 3, 20, {{1, 20}, {2, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    clearSurface();
    vxDrawClippedLine(c.x0, c.y0, c.x1, c.y1, 0x1F);
    Points got = changedPoints();
    // The expected points are listed by x and then y, whatever order the pixels were found in.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected);
  }

  // A wire quad draws its four edges in the face's colour.
  clearSurface();
  TestPart mesh(4, 1);
  quad(mesh, {10, 10, 13, 10, 13, 12, 10, 12}, 0x0123, 19);
  draw(mesh.part, 0);
  Points got = changedPoints();
  std::sort(got.begin(), got.end());
  // Each edge omits its end, but the next edge starts there, so the outline closes: 3 + 2 + 3 + 2
  // = 10 pixels.
  const Points outline = {{10, 10}, {10, 11}, {10, 12}, {11, 10}, {11, 12}, {12, 10}, {12, 12}, {13, 10}, {13, 11}, {13, 12}};
  EXPECT_EQ(got, outline);
  EXPECT_EQ(colours(), (std::set<uint16_t>{0x0123}));
  clearSurface();
  // 0x13 is the same mode 19; the drawer chosen here paints white instead of the face's colour.
  vxWireDrawerForFace(0x13)(place(mesh.part, 0));
  EXPECT_EQ(colours(), (std::set<uint16_t>{0xFFFF}));
}

TEST_F(FaceDrawerTest, GridCellsTakeConsecutiveTilesButNeverReadPastTheirBlock) {
  for (int t = 0; t < 4; ++t) setTile(t, [t](int) { return 10 + t; });
  setTile(4, [](int) { return 200; });  // lies past the block
  const double square[8] = {100, 100, 420, 100, 420, 420, 100, 420};
  // Each count is a hex digit holding one less than the number of cells, so F means 16. Over 320
  // pixels a cell is 20 wide.
  const uint32_t everyCell = 24 | 0xFF00;  // 16 x 16 cells

  TestPart mesh(4, 1);
  quad(mesh, square, textureWord(0, 1), everyCell);
  vxResetTextureRegions();
  // Declares how many pages the block has. With one page a cell may not step on to the next tile,
  // although more tiles lie behind it in memory.
  notePages(1);
  draw(mesh.part, 0);
  EXPECT_EQ(colours(), (std::set<uint16_t>{entry(1, 0, 10)})) << "a block of one tile: only the face's own tile";

  clearSurface();
  vxResetTextureRegions();
  notePages(4);
  draw(mesh.part, 0);
  // With 256 cells and four pages, the four tiles appear and tile 4, filled with 200, does not.
  EXPECT_EQ(colours(), (std::set<uint16_t>{entry(1, 0, 10), entry(1, 0, 11), entry(1, 0, 12), entry(1, 0, 13)}));
  // Cells are 20 pixels wide from x = 100, so 105 is in the first and 125 in the second.
  EXPECT_EQ(pixel(105, 105), entry(1, 0, 10));
  EXPECT_EQ(pixel(125, 105), entry(1, 0, 11)) << "second cell of the first row";

  // With two columns and rows the four cells show the four tiles in row order.
  clearSurface();
  // The digit 1 now means two cells each way, 160 pixels each, with the border at 260; the four
  // probes fall in one cell each.
  mesh.face(0).flags = 24 | 0x1100;
  draw(mesh.part, 0);
  EXPECT_EQ(pixel(150, 150), entry(1, 0, 10));
  EXPECT_EQ(pixel(350, 150), entry(1, 0, 11));
  EXPECT_EQ(pixel(150, 350), entry(1, 0, 12));
  EXPECT_EQ(pixel(350, 350), entry(1, 0, 13));
}

// Words that address no texture: colours under the modes that texture (fog
// 11, base grid 27), an unbound library reference, an offset past every
// block. Each face shows the default page, exactly as if it named it.
TEST_F(FaceDrawerTest, WordsOutsideEveryTextureShowTheDefaultPage) {
  const uint32_t fallback = vxDefaultTexturePage();
  ASSERT_NE(fallback, 0u);
  const double square[8] = {100, 100, 300, 100, 300, 300, 100, 300};
  struct Case {
    uint32_t mode, word;
  };
  const Case cases[] = {
      {11, 0x0123}, {27, 0x0123}, {8, 0x80000005}, {9, 0x7FFF0001}, {10, 0x0200}, {4, 0x40000001},
      {24, 0x80010002}, {26, 0x0300}, {20, plat::arenaOffset(pages_) + 8 * 256 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " word " << std::hex << c.word);
    const bool quadFace = c.mode >= 16;
    TestPart mesh(4, 1);
    // Draws the same outline with a given word on a cleared surface and returns a copy. The copy
    // takes in two rows below the frame, so a stray write there counts as a difference.
    auto shape = [&](uint32_t word) {
      clearSurface();
      if (quadFace)
        quad(mesh, square, word, c.mode);
      else
        triangle(mesh, 0, 100, 100, 300, 100, 200, 300, word, c.mode);
      draw(mesh.part, 0);
      return std::vector<uint16_t>(surface_->pixels16(), surface_->pixels16() + kWidth * (kHeight + 2));
    };
    const std::vector<uint16_t> drawn = shape(c.word);
    // The low byte, the palette, is kept from the tested word; the page part alone is replaced.
    const std::vector<uint16_t> expected = shape(fallback | (c.word & 0xFF));
    EXPECT_EQ(drawn, expected);
    // Two empty pictures would also be equal, so the face must have drawn something.
    EXPECT_GT(changedPixels(), 1000);
  }
  EXPECT_FALSE(vxTexturePageKnown(0x0100));
  // Pages are 256 apart and the block has eight: the one at 7 * 256 is the last known, and 8 * 256
  // is just past the end.
  EXPECT_TRUE(vxTexturePageKnown(plat::arenaOffset(pages_) + 7 * 256));
  EXPECT_FALSE(vxTexturePageKnown(plat::arenaOffset(pages_) + 8 * 256));
  EXPECT_TRUE(vxTexturePageKnown(fallback));
}

TEST_F(FaceDrawerTest, ShadeRowsOfLitBaseFogAndClampedPalettes) {
  setTile(0, [](int) { return 7; });
  TestPart mesh(4, 1);
  // Modes 9 and 25 turn this normal into shade row 30. Modes 8 and 27 show row 0 despite it.
  mesh.faceNormals[0] = {0, -kFixOne, 0};  // facing the light: level 30
  struct Case {
    uint32_t mode;
    int palette;
    uint16_t expected;
  };
  const Case cases[] = {
      {9, 1, entry(1, 30, 7)},   // lit triangle
      {25, 2, entry(2, 30, 7)},  // lit grid
      {8, 2, entry(2, 0, 7)},    // row 0
      {27, 2, entry(0, 0, 7)},   // base palette whatever the face's
      {27, 3, entry(0, 0, 7)},
      {8, 200, entry(3, 0, 7)},  // a palette past the table takes the last one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " palette " << c.palette);
    clearSurface();
    if (c.mode >= 16)
      quad(mesh, {100, 100, 200, 100, 200, 200, 100, 200}, textureWord(0, c.palette), c.mode);
    else
      triangle(mesh, 0, 100, 100, 200, 100, 150, 200, textureWord(0, c.palette), c.mode);
    draw(mesh.part, 0);
    EXPECT_EQ(colours(), (std::set<uint16_t>{c.expected}));
  }
}

// The first draw stores each corner's level in the vertex bytes and, shifted left by 16, in the
// depth word of the screen vertex. A later face that shares the corner must take the stored level.
TEST_F(FaceDrawerTest, GouraudLevelsAreComputedOncePerVertexAndFrame) {
  setTile(0, [](int) { return 9; });
  TestPart mesh(6, 2);
  triangle(mesh, 0, 100, 100, 200, 100, 150, 200, textureWord(0, 1), 10);
  triangle(mesh, 1, 300, 100, 400, 100, 350, 200, textureWord(0, 1), 10);
  // Vertex 3 is left unused; vertices 4 and 5 are new to the second face.
  mesh.face(1).v0 = 0;  // shares vertex 0 with the first face
  for (int v = 0; v < 6; ++v) mesh.vertexNormals[v] = {0, -kFixOne, 0};
  draw(mesh.part, 0);
  EXPECT_EQ(colours(), (std::set<uint16_t>{entry(1, 30, 9)}));
  EXPECT_EQ(mesh.vertexBytes[0], 30);
  EXPECT_EQ(mesh.screen()[0].depth, 30 << 16);

  // Turning the normal away tells the two apart: the stored level stays 30, a new computation
  // would give 2. No new frame begins between the draws.
  mesh.vertexNormals[0] = {0, kFixOne, 0};  // would be level 2 if computed again
  draw(mesh.part, 1);
  EXPECT_EQ(mesh.vertexBytes[0], 30);
  EXPECT_EQ(mesh.vertexBytes[4], 30);
}

TEST_F(FaceDrawerTest, CornersOutsideTheVertexArrayAreNotDrawn) {
  TestPart mesh(3, 2);
  triangle(mesh, 0, 100, 100, 200, 100, 150, 200, 0x1111, 0);
  // One index lies past the end of the array and the other, on the quad, below its start. Either
  // must drop the whole face.
  mesh.face(0).v2 = 99;
  mesh.face(1) = Face{0, 1, 2, 0x2222, -5, 16};  // a quad whose fourth corner is negative
  draw(mesh.part, 0);
  draw(mesh.part, 1);
  EXPECT_EQ(changedPixels(), 0);
}

// Where the processor has the wide span forms the drawers draw flat and
// masked spans from the face's page and shade row in registers. Random
// triangles and quad grids (unlit, lit, fog, base and masked), inside the clip
// and across every edge of it, over pages with colour-key texels: the wide
// drawers and the span kernels give the same picture, pixel for pixel.
TEST_F(FaceDrawerTest, WideSpansDrawTheKernelsPicture) {
  if (!vxUseWideSpanKernels(true)) GTEST_SKIP() << "this processor has no wide forms";
  // A fixed seed keeps the sequence repeatable; the unsigned product wraps at 32 bits by
  // definition.
  uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  // About one texel in five is forced to 0, the colour key, so masked spans get gaps at irregular
  // places.
  for (int t = 0; t < 8; ++t) setTile(t, [&](int) { return next() % 5 == 0 ? 0 : int(next() >> 24); });
  const uint32_t modes[] = {8, 9, 11, 4, 12, 24, 25, 27, 20, 28, 29};
  int drawnPixels = 0;
  for (int round = 0; round < 300; ++round) {
    const uint32_t mode = modes[next() % std::size(modes)];
    const bool quadFace = mode >= 16;
    // Small and large faces, some reaching far past the frame.
    const double cx = -100.0 + next() % 840, cy = -80.0 + next() % 640;
    const double radius = 2.0 + next() % (next() % 4 == 0 ? 700 : 90);
    double xy[8];
    double angle = (next() % 628) / 100.0;
    // The corners lie on a circle, each 0.3 to 1.49 radians beyond the last. Three steps come to
    // at most 4.47, less than a full turn, so the corners keep their order. The fractions added to
    // them start edges between pixels.
    for (int k = 0; k < 4; ++k, angle += 0.3 + (next() % 120) / 100.0) {
      xy[2 * k] = cx + radius * std::cos(angle) + (next() % 65536) / 65536.0;
      xy[2 * k + 1] = cy + radius * std::sin(angle) + (next() % 65536) / 65536.0;
    }
    const uint32_t word = textureWord(int(next() % 8), int(next() % 4));
    const bool inset = round % 3 == 0;
    SCOPED_TRACE(::testing::Message() << "round " << round << " mode " << mode << " inset " << inset);
    TestPart mesh(4, 1);
    mesh.faceNormals[0] = {int32_t(next() % 0x20000) - 0x10000, -kFixOne / 2, 0};
    // The mask keeps two bits of each grid digit, giving one to four cells each way.
    if (quadFace)
      quad(mesh, xy, word, mode | (next() % 0x10000 & 0x3300));
    else
      triangle(mesh, 0, xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], word, mode);
    std::vector<uint16_t> pictures[2];
    for (bool wide : {false, true}) {
      vxUseWideSpanKernels(wide);
      clearSurface();
      // Every third round clips well inside the surface, so pixels written past the clip land in
      // visible memory and show. The full clip is restored straight after the draw.
      if (inset) vxSetClipRect(37, 21, 601, 455);
      draw(mesh.part, 0);
      vxSetClipRect(0, 0, kWidth, kHeight);
      pictures[wide] = std::vector<uint16_t>(surface_->pixels16(), surface_->pixels16() + kWidth * (kHeight + 2));
    }
    // The switch is global, so the wide forms are put back on even if the comparison below ends
    // the test.
    vxUseWideSpanKernels(true);
    ASSERT_EQ(pictures[1], pictures[0]);
    drawnPixels += changedPixels();
  }
  // Guards against faces that miss the clip, whose empty pictures would match without testing
  // anything; the bound is about 3300 pixels a round.
  EXPECT_GT(drawnPixels, 1000000) << "the faces drew";
}

}  // namespace
