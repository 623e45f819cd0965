// The demo sounds as the sound library loads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ext/soundlib/soundlib.h"
#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

namespace {

// Runs the sound tool on the demo's global and scenario texts, then passes a sample of the written
// files, from effects to speech, through the sound library.
TEST(MakeSounds, WritesReportsLoopsAndSpeechTheMixerPlays) {
  testsupport::ScratchDir dir("makesounds");
  const std::string data = testsupport::demoDataDir().string();
  const plat::ProcessResult run = plat::runProgram({BR_MAKESOUNDS, dir.file("WAVE"),
                                                    data + "/target/DATA/GlobalEnglish.txt",
                                                    data + "/target/Scenario/DemoEnglish.txt"});
  ASSERT_TRUE(run.started) << run.error;
  ASSERT_EQ(run.exitCode, 0);
  // SDL picks its audio backend by this variable, and an unknown name leaves it without a device.
  // It must be set before _sndInit.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  _sndInit(32, nullptr);
  const char* files[] = {"WAVE/ONTARGET.WAV", "WAVE/OUTSIDE_ON_US.WAV", "WAVE/p00.wav", "WAVE/p31.wav",
                         "WAVE/outside_track_ger.wav", "WAVE/highrpm_5.wav", "WAVE/global/ger/400.wav",
                         "WAVE/global/usor/400.wav", "WAVE/global/geror/401.wav", "WAVE/scenario/Demo/001.wav"};
  // Each file must yield a handle above 0, which is stopped before the next file is tried.
  for (const char* f : files) {
    const int h = _sndInsertFXVol(dir.file(f).c_str(), nullptr, 0, 64, 0, 0, 0, 1000);
    EXPECT_GT(h, 0) << f;
    _sndStopFX(h);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("WAVE/scenario/Demo/569.wav")));  // a global id: not a scenario file
  _sndOff();
  // The environment belongs to the whole process, so tests that follow see this value.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
