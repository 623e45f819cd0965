/*
 * Checks how a stored settings record and the command line together decide the render size. The
 * file-based tests take the demo record, change a few fields, write it as DATA/Setting.HAL in the
 * scratch install and call vxLoadHalSettings, whose results land in the globals renderSize and
 * halRecord. One test skips the file and runs vxReadRenderOptions and vxSelectDisplayMode on a
 * record in memory. Failure has two forms: a bad file returns 0 and leaves the size alone, while a
 * request the record cannot meet logs and exits with code 1.
 */
#include <cstring>

#include "HostTestEnv.h"
#include "devtools/demodata/HalWriter.h"
#include "engine/host/HalSettings.h"

namespace {

class HalTest : public ScratchInstall {
 protected:
  // renderSize is a global, so it goes back to its defaults here; otherwise a size loaded by one
  // test would still stand in the next.
  void SetUp() override {
    ScratchInstall::SetUp();
    renderSize = RenderSize{};
  }
  void writeRecord(const HalRecord& r) {
    ASSERT_TRUE(testsupport::writeBytes(under("DATA/Setting.HAL"), r.bytes));
  }
};

TEST_F(HalTest, PlayOptionsSelectAModeTheRecordListsAndSetTheRenderSize) {
  struct Case {
    const char* line;
    int32_t width, height, offsetX, offsetY;
    int kind;
  };
  for (const Case c : {Case{"x -play -x1024 -y768", 1024, 768, 192, 288, 2},
                       Case{"x -PLAY -X800 -Y600 -software", 800, 600, 80, 120, 0},
                       Case{"x -X1024 -X800", 640, 480, 0, 0, 0},          // no -PLAY: stored size
                       Case{"-play -x1024 -y768", 640, 480, 0, 0, 0},      // the scenario word is no option
                       Case{"x -PLAYER -x1024 -y768", 640, 480, 0, 0, 0}}) {  // whole words only
    SCOPED_TRACE(c.line);
    writeRecord(demoHalRecord());
    renderSize = RenderSize{};
    ASSERT_EQ(vxLoadHalSettings(c.line), 1);
    EXPECT_EQ(renderSize.width, c.width);
    EXPECT_EQ(renderSize.height, c.height);
    EXPECT_EQ(renderSize.pitch, 2 * c.width);
    // The x offset is half the width beyond 640, the y offset the whole height beyond 480: 1024 by
    // 768 gives (1024 - 640) / 2 = 192 and 768 - 480 = 288.
    EXPECT_EQ(renderSize.viewOffsetX, c.offsetX);
    EXPECT_EQ(renderSize.viewOffsetY, c.offsetY);
    EXPECT_EQ(halRecord.u8(hal::kRendererKind), c.kind);
  }
}

TEST_F(HalTest, HardwareChoiceWritesDriverFormatAndDetailSwitches) {
  HalRecord r = demoHalRecord();
  RenderOptions o = vxReadRenderOptions("s -PLAY -DETAIL2 -TRIPLE -x800 -y600");
  ASSERT_EQ(vxSelectDisplayMode(r, o), 1);
  EXPECT_EQ(r.u8(hal::kChosenDriver), 0) << "the hardware driver";
  EXPECT_EQ(r.u8(hal::kChosenFormat), 1) << "the 4/4/4/4 format wins over more alpha bits later";
  EXPECT_EQ(r.i32(hal::kTripleBuffer), 1);
  const uint8_t detail2[10] = {0, 0, 0, 1, 0, 1, 1, 1, 0, 0};
  EXPECT_EQ(std::memcmp(&r.bytes[hal::kDetailSwitches], detail2, 10), 0);
  // The record from the first selection is used again, so kTripleBuffer still holds 1 and the
  // second selection has to write the 0 itself.
  o = vxReadRenderOptions("s -PLAY -EMULATION -TRIPLE -DOUBLE");
  ASSERT_EQ(vxSelectDisplayMode(r, o), 1);
  EXPECT_EQ(r.u8(hal::kChosenDriver), 1) << "the emulation driver";
  EXPECT_EQ(r.i32(hal::kTripleBuffer), 0) << "-DOUBLE wins";
}

TEST_F(HalTest, AChoiceTheRecordCannotSupplyLogsAndExitsNonZero) {
  struct Case {
    const char* line;
    int devices;
  };
  for (const Case c : {Case{"x -PLAY -SOFTWARE", 0}, Case{"x -PLAY -x1280 -y1024", 1},
                       Case{"x -PLAY -DEVICE3", 1}, Case{"x -PLAY -BPP32", 1}}) {
    SCOPED_TRACE(c.line);
    HalRecord r = demoHalRecord();
    r.setI32(hal::kDeviceCount, c.devices);
    writeRecord(r);
    // The exit path leaves vxExitArmed at 0, so it is armed again for every case. The exit hook
    // from ScratchInstall throws ProcessExit, which is why the call below must not return.
    vxExitArmed = 1;
    LogRecorder log;
    try {
      vxLoadHalSettings(c.line);
      ADD_FAILURE() << "no exit";
    } catch (const ProcessExit& e) {
      EXPECT_EQ(e.code, 1);
    }
    EXPECT_TRUE(log.hasTag("Setting.HAL"));
    EXPECT_EQ(vxExitArmed, 0);
  }
}

TEST_F(HalTest, DamagedRecordsAreRefusedAndKeepTheSize) {
  struct Case {
    const char* what;
    int offset;
    int32_t value;
  };
  for (const Case c : {Case{"device count", hal::kDeviceCount, 9}, Case{"device count", hal::kDeviceCount, -1},
                       Case{"renderer kind", hal::kRendererKind, 3},
                       Case{"driver range", hal::kDeviceBase + 4, 40},
                       Case{"mode range", hal::kDeviceBase + 8, 5},  // first above the end
                       Case{"format range", hal::kDriverFormatBase + 4, 200},
                       Case{"width", hal::kKindWidth, 4096}, Case{"height", hal::kKindHeight, 0}}) {
    SCOPED_TRACE(c.what);
    HalRecord r = demoHalRecord();
    // The renderer kind is a single byte; a 32-bit write here would also change the three bytes
    // after it.
    if (c.offset == hal::kRendererKind) r.setU8(c.offset, static_cast<uint8_t>(c.value));
    else r.setI32(c.offset, c.value);
    EXPECT_FALSE(vxCheckHalRecord(r).empty());
    writeRecord(r);
    renderSize = RenderSize{};
    LogRecorder log;
    // The line asks for 1024 by 768, which the undamaged record can supply, so a width of 640
    // shows that the refusal came before the options took effect.
    EXPECT_EQ(vxLoadHalSettings("x -PLAY -x1024 -y768"), 0);
    EXPECT_EQ(renderSize.width, 640);
    EXPECT_TRUE(log.hasTag("Setting.HAL"));
  }
  EXPECT_TRUE(vxCheckHalRecord(demoHalRecord()).empty());
}

TEST_F(HalTest, MissingOrShortFileKeepsTheSizeWithALogLine) {
  LogRecorder log;
  EXPECT_EQ(vxLoadHalSettings("x"), 0);
  EXPECT_TRUE(log.has("Error", "Error"));
  std::vector<uint8_t> shortFile = demoHalRecord().bytes;
  shortFile.resize(36000);
  ASSERT_TRUE(testsupport::writeBytes(under("DATA/Setting.HAL"), shortFile));
  EXPECT_EQ(vxLoadHalSettings("x"), 0);
  EXPECT_TRUE(log.has("Setting.HAL", "file too short"));
  EXPECT_EQ(renderSize.width, 640);
}

TEST_F(HalTest, BothFullScreenBytesRenderAt640By480) {
  HalRecord r = demoHalRecord();
  r.setI32(hal::kKindWidth, 800);
  r.setI32(hal::kKindHeight, 600);
  r.setU8(hal::kFullScreenA, 1);
  r.setU8(hal::kFullScreenB, 1);
  writeRecord(r);
  ASSERT_EQ(vxLoadHalSettings("x"), 1);
  EXPECT_EQ(renderSize.width, 640);
  EXPECT_EQ(renderSize.height, 480);
  // One byte alone does not force 640 by 480: with the first cleared, the stored 800 by 600
  // applies again.
  r.setU8(hal::kFullScreenA, 0);
  writeRecord(r);
  ASSERT_EQ(vxLoadHalSettings("x"), 1);
  EXPECT_EQ(renderSize.width, 800);
  EXPECT_EQ(renderSize.viewOffsetX, 80);
  EXPECT_EQ(renderSize.viewOffsetY, 120);
}

}  // namespace
