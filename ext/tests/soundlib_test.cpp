/*
 * Checks the mixer by listening to it: tones of known amplitude are written as WAV files, played
 * through the library and measured in the mixed samples at one frequency. Apart from one test,
 * which records through SDL's disk driver, the library is started with a driver that does not
 * exist, so sounds advance only when a test calls snd::mix. The driver is chosen by environment
 * variables, which have to be set before _sndInit.
 */
#include "ext/soundlib/soundlib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "devtools/demodata/WavWriter.h"
#include "testsupport/TestSupport.h"

namespace {

// The strength of one frequency in a run of mono samples (Goertzel), as an amplitude.
double amplitudeAt(const std::vector<double>& s, double hz, int rate) {
  const double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w);
  double a = 0, b = 0;
  for (double x : s) {
    const double n = x + c * a - b;
    b = a, a = n;
  }
  // Twice the magnitude over the sample count is the amplitude of a sine when the run holds about
  // whole cycles: 4410 samples at 440 Hz hold 88. Rounding can push the sum just below zero, hence
  // the max.
  return 2 * std::sqrt(std::max(0.0, a * a + b * b - c * a * b)) / double(s.size());
}

std::vector<double> leftChannel(const std::vector<int16_t>& stereo, size_t skip = 0) {
  std::vector<double> out;
  // skip counts frames, two samples each.
  for (size_t i = 2 * skip; i + 1 < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}

struct SoundLibFixture : ::testing::Test {
  testsupport::ScratchDir dir{"soundlib"};
  std::string tone440, tone220;
  void SetUp() override {
    tone440 = dir.file("a440.wav");
    tone220 = dir.file("a220.wav");
    ASSERT_TRUE(demo::writeWav(tone440, demo::tone(440, 1.0, 20000), snd::kRate));
    // Half the mixer's rate, so loading has to resample: 2205 samples become about 4410.
    ASSERT_TRUE(demo::writeWav(tone220, demo::tone(220, 0.2, 20000, 11025), 11025));
  }
  void TearDown() override { _sndOff(); }
  // Starts the mixer without a device (the test mixes by hand).
  void startDeviceless() {
    _sndOff();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    _sndInit(32, nullptr);
    ASSERT_FALSE(snd::deviceOpen());
  }
};

TEST_F(SoundLibFixture, MixShowsAToneAtItsVolumeAndPan) {
  startDeviceless();
  // The last row multiplies the pan share 1 / 51 by the distance share 1 / 4.125, which leaves
  // about 95 of 20000.
  struct Case {
    int volume;
    float x;
    double left;  // expected amplitude on the left channel
  } cases[] = {
      {32767, 0, 20000},
      {16384, 0, 10000},
      {0, 0, 0},
      {32767, 50, 20000 * (1 - 50.0 / 51) / (1 + 50 * 4 / 64.0)},  // far to the right: quiet on the left
  };
  for (const Case& c : cases) {
    const int h = _sndInsertFXVol(tone440.c_str(), nullptr, 0, 64, c.x, 0, 0, c.volume);
    ASSERT_GT(h, 0);
    std::vector<int16_t> out(2 * 4410);
    snd::mix(out.data(), 4410);
    EXPECT_NEAR(amplitudeAt(leftChannel(out, 200), 440, snd::kRate), c.left, 200 + c.left * 0.02) << c.volume;
    _sndStopFX(h);
  }
}

TEST_F(SoundLibFixture, HandlesEndLoopsRepeatAndTwoFilesMix) {
  startDeviceless();
  const int once = _sndInsertFXVol(tone220.c_str(), nullptr, 0, 64, 0, 0, 0, 32767);
  const int loop = _sndInsertFXVol(tone220.c_str(), tone440.c_str(), 1, 200, 0, 0, 0, 32767);
  ASSERT_GT(once, 0);
  ASSERT_GT(loop, once);
  EXPECT_EQ(snd::voiceInfo(loop).second, tone440);
  // Half a second is 11025 frames against about 4410 for the file: the one-shot ends and is
  // removed, while the loop is in its third round.
  std::vector<int16_t> out(2 * snd::kRate / 2);
  snd::mix(out.data(), snd::kRate / 2);  // the 0.2 s tone (resampled from 11025 Hz) has ended
  EXPECT_EQ(_sndTestID(once), 0);
  EXPECT_EQ(_sndTestID(loop), 1);
  _sndVolumeFX(loop, 0, 32767);  // only the second file sounds
  snd::mix(out.data(), 4410);
  const auto left = leftChannel(out, 0);
  // Only the first 4410 frames are new; the rest of out still holds the earlier mix with the 220
  // Hz tone.
  std::vector<double> part(left.begin(), left.begin() + 4410);
  EXPECT_NEAR(amplitudeAt(part, 440, snd::kRate), 20000, 600);
  EXPECT_LT(amplitudeAt(part, 220, snd::kRate), 300);
  _sndStopFX(loop);
  EXPECT_EQ(_sndTestID(loop), 0);
  EXPECT_EQ(_sndInsertFXVol(dir.file("missing.wav").c_str(), nullptr, 0, 64, 0, 0, 0, 100), -1);
  EXPECT_EQ(_sndInsertFXVol(tone440.c_str(), dir.file("missing.wav").c_str(), 1, 64, 0, 0, 0, 100), -1);
}

TEST_F(SoundLibFixture, VoicesAreLimited) {
  _sndOff();
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  _sndInit(3, nullptr);
  // Loops do not end by themselves, so the three places stay taken.
  for (int i = 0; i < 3; ++i) EXPECT_GT(_sndInsertFXVol(tone440.c_str(), nullptr, 1, 64, 0, 0, 0, 100), 0);
  EXPECT_EQ(_sndInsertFXVol(tone440.c_str(), nullptr, 1, 64, 0, 0, 0, 100), -1);
}

TEST_F(SoundLibFixture, SpeechPlaysInTimeOrderOneAfterAnother) {
  startDeviceless();
  _sndInsertSpeakVol(tone220.c_str(), 3000, 1000);
  _sndInsertSpeakVol(tone440.c_str(), 1000, 2000);
  ASSERT_EQ(snd::speechQueue().size(), 2u);
  EXPECT_EQ(snd::speechQueue()[0].time, 1000);
  _sndManageSpeak(500);
  EXPECT_EQ(snd::activeVoices(), 0);  // nothing due yet
  // Both entries are due at 3500, yet one call starts only the earlier one.
  _sndManageSpeak(3500);
  EXPECT_EQ(snd::activeVoices(), 1);
  _sndManageSpeak(3600);
  EXPECT_EQ(snd::activeVoices(), 1);  // one speaker at a time
  // 1.1 s outlasts the 1 s tone, so this mix ends the first speaker and lets the next call start
  // the second.
  std::vector<int16_t> out(2 * snd::kRate * 1.1);
  snd::mix(out.data(), int(out.size() / 2));
  EXPECT_EQ(snd::activeVoices(), 0);
  _sndManageSpeak(3700);
  EXPECT_EQ(snd::activeVoices(), 1);
  EXPECT_TRUE(snd::speechQueue().empty());
}

// The disk driver writes the device's mix to a file in real time.
TEST_F(SoundLibFixture, DiskDeviceRecordsAPlayingToneAndNotAStoppedOne) {
  struct Case {
    bool stop;
    // A centred sound at volume 12000 keeps 12000 / 32767 of 20000, about 7324.
    double amplitude;
  } cases[] = {{false, 20000.0 * 12000 / 32767}, {true, 0}};
  for (const Case& c : cases) {
    const std::string raw = dir.file(c.stop ? "stopped.raw" : "playing.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    ASSERT_EQ(_sndInit(32, nullptr), 1);
    const int h = _sndInsertFXVol(tone440.c_str(), nullptr, 1, 64, 0, 0, 0, 12000);
    ASSERT_GT(h, 0);
    if (c.stop) _sndStopFX(h);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // Closing the device ends the recording, so the file is read only once nothing more is written
    // to it.
    _sndOff();
    const std::vector<uint8_t> bytes = testsupport::readBytes(raw);
    // 8192 frames of 4 bytes, twice the tail measured below.
    ASSERT_GT(bytes.size(), 4u * 8192);
    std::vector<int16_t> stereo(bytes.size() / 2);
    std::memcpy(stereo.data(), bytes.data(), stereo.size() * 2);
    // The last 4096 frames: a stop always lies before them.
    const std::vector<int16_t> tail(stereo.end() - 2 * 4096, stereo.end());
    const double a = amplitudeAt(leftChannel(tail), 440, snd::kRate);
    EXPECT_NEAR(a, c.amplitude, 100 + c.amplitude * 0.05) << (c.stop ? "stopped" : "playing");
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
