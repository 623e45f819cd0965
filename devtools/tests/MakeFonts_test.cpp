// The demo fonts as the engine loads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/ColourTables.h"
#include "engine/render/Font.h"
#include "platform/Platform.h"
#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"

namespace {

TEST(MakeFonts, WritesFiveFontsTheEngineLoads) {
  ASSERT_TRUE(testsupport::renderCoreReady());
  ASSERT_TRUE(vxBuildBlendTables());
  testsupport::ScratchDir dir("makefonts");
  const plat::ProcessResult run = plat::runProgram({BR_MAKEFONTS, dir.path().string()});
  ASSERT_TRUE(run.started) << run.error;
  ASSERT_EQ(run.exitCode, 0);
  struct Case {
    const char* file;
    int glyphs;
  } cases[] = {{"courier-fonts-10.chr", 224}, {"dialog-titles.chr", 13}, {"notepad.chr", 38},
               {"hatten-fonts.chr", 224}, {"courier-fonts-12.chr", 224}};
  for (int slot = 0; slot < 5; ++slot) {
    ASSERT_EQ(vxLoadFont(slot, dir.file(cases[slot].file).c_str()), 0) << cases[slot].file;
    EXPECT_EQ(fontSlots[slot]->count, cases[slot].glyphs) << cases[slot].file;
  }
  // The monospaced text fonts: every letter the same advance, 12 pixels taller than 10.
  EXPECT_EQ(vxTextWidth("MMMM", 0), 4 * vxTextWidth("i", 0));
  EXPECT_GT(vxFontGlyph(4, 0)->height, vxFontGlyph(0, 0)->height);
  // A line of text leaves ink in the buffer; the frame of the dialog tiles fills its box.
  std::vector<uint16_t> buffer(200 * 60, 0);
  vxDrawText(200, 60, buffer.data(), 2, 2, "Panzer", 4);
  int ink = 0;
  for (uint16_t p : buffer) ink += p != 0;
  EXPECT_GT(ink, 20);
  std::fill(buffer.begin(), buffer.end(), 0);
  VxRect inner{}, up{}, down{}, bar{};
  vxDrawFrame(1, 200, buffer.data(), 0, 0, 120, 50, 1, 0, 0, &inner, &up, &down, &bar);
  EXPECT_NE(buffer[25 * 200 + 60], 0);
  EXPECT_LT(inner.left, inner.right);
  EXPECT_LT(inner.top, inner.bottom);
  for (int slot = 0; slot < 5; ++slot) vxFreeFont(slot);
}

}  // namespace
