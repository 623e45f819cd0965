/*
 * Drives the engine's sound calls against wave files written into a scratch folder, then reads the
 * outcome from the mixer's voices, the speech queue and the engine's sound slots. Most tests run
 * the mixer without a device, so voices stay put and can be inspected; one records the real mix
 * through SDL's disk driver and measures the tone in it. Sound, unit, camera and scenario state
 * are global, which is why the fixture sets them before each test. Calling _sndInit again inside a
 * test gives an empty mixer for the next case.
 */
#include "engine/host/Sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/core/GlobalRecords.h"
#include "devtools/demodata/WavWriter.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/DataPaths.h"
#include "engine/core/EngineState.h"
#include "engine/host/EngineHost.h"
#include "engine/pipeline/Transform.h"
#include "ext/soundlib/soundlib.h"
#include "platform/Platform.h"
#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The player is unit 0 of a zeroed array that stands in for the global _Unit, so its Nation is 0,
// the German side, until a test changes it. TearDown must put the old pointer back before the
// vector is destroyed.
struct SoundFixture : ::testing::Test {
  testsupport::ScratchDir dir{"engine_sound"};
  std::vector<TUnit> units = std::vector<TUnit>(64);
  TUnit* savedUnits = nullptr;

  void SetUp() override {
    vxBuildPathRecords(dir.path().string() + "/target", dir.path().string() + "/source");
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);  // the mixer runs without a device: voices stay until mixed
    _sndInit(32, nullptr);
    soundState = SoundState{};
    soundState.on = 1;
    cameraMatrix = {};
    // An identity matrix in 16.16 fixed point, where 0x10000 is 1.0, so the camera neither turns
    // nor shifts positions.
    cameraMatrix[0] = cameraMatrix[5] = cameraMatrix[10] = cameraMatrix[15] = 0x10000;
    // Queued speech carries the mission time, and the first speech test expects this 5000 in its
    // entry.
    _Timing[TIM_MISSION_TIME] = 5000;
    savedUnits = _Unit;
    _Unit = units.data();
    vxPlayerUnit = 0;
    std::memset(engineScenario.realismSettings, 0, sizeof engineScenario.realismSettings);
    engineHost.language = 0;
    std::memset(_mg.ScenarioName, 0, sizeof _mg.ScenarioName);
    std::strcpy(_mg.ScenarioName, "Demo");
  }
  void TearDown() override {
    _sndOff();
    _Unit = savedUnits;
    vxPlayerUnit = -1;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  // A short tone at WAVE\<name> (system path with backslashes).
  std::string wave(const std::string& name) {
    std::string rel = name;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    const fs::path p = dir.path() / "target" / "WAVE" / rel;
    fs::create_directories(p.parent_path());
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this method
    // returns a string.
    EXPECT_TRUE(demo::writeWav(p.string(), demo::tone(440, 0.5, 8000), snd::kRate));
    return p.string();
  }
  // Cuts a path down to what follows "WAVE/", with forward slashes, so expectations do not depend
  // on the scratch folder. A path without that part comes back whole.
  static std::string tail(const std::string& file) {
    std::string s = file;
    std::replace(s.begin(), s.end(), '\\', '/');
    const size_t wave = s.find("WAVE/");
    return wave == std::string::npos ? s : s.substr(wave + 5);
  }
  std::vector<std::string> queued() const {
    std::vector<std::string> out;
    for (const auto& e : snd::speechQueue()) out.push_back(tail(e.file));
    return out;
  }
};

TEST_F(SoundFixture, SpeechIsQueuedOncePerNumber) {
  wave("global\\ger\\120.wav");
  wave("global\\ger\\121.wav");
  vxPlaySpeech(120);
  // Only a direct repeat of the last number is dropped. After 121 the number 120 is accepted
  // again, which makes three entries out of four calls.
  vxPlaySpeech(120);
  EXPECT_EQ(queued(), (std::vector<std::string>{"global/ger/120.wav"}));
  vxPlaySpeech(121);
  vxPlaySpeech(120);
  EXPECT_EQ(queued().size(), 3u);
  EXPECT_EQ(snd::speechQueue()[0].time, 5000);
  EXPECT_EQ(snd::speechQueue()[0].volume, 32760 / 2);
  soundState.on = 0;
  vxPlaySpeech(122);
  EXPECT_EQ(queued().size(), 3u);
}

TEST_F(SoundFixture, SpeechFolderFollowsSwitch59LanguageAndNation) {
  for (const char* folder : {"ger", "us", "geror", "usor"}) wave(std::string("global\\") + folder + "\\120.wav");
  // With switch 59 on, the side picks the folder, and "or" is added when the language is that
  // side's own: language 1 with side 0 gives ger, language 1 with side 1 gives usor. With it off,
  // the plain folder is used.
  struct Case {
    bool switch59;
    int language;
    int side;
    const char* file;
  } cases[] = {
      {false, 0, 0, "global/ger/120.wav"},   {false, 1, 1, "global/us/120.wav"},
      {true, 0, 0, "global/geror/120.wav"},  {true, 0, 1, "global/us/120.wav"},
      {true, 1, 0, "global/ger/120.wav"},    {true, 1, 1, "global/usor/120.wav"},
  };
  for (const Case& c : cases) {
    _sndInit(32, nullptr);
    // Without this reset the 120 of the previous case would count as a repeat and nothing would be
    // queued.
    soundState.lastSpeech = -1;
    engineScenario.realismSettings[59] = c.switch59;
    engineHost.language = c.language;
    units[0].Nation = uint8_t(c.side);
    vxPlaySpeech(120);
    EXPECT_EQ(queued(), (std::vector<std::string>{c.file})) << c.switch59 << c.language << c.side;
  }
}

TEST_F(SoundFixture, SpeechFallsBackToTheOtherNationAndScenarioNamesAreChecked) {
  testsupport::EngineLogRecord log;
  wave("global\\us\\130.wav");
  vxPlaySpeech(130);  // the German player has no file: the US one plays
  EXPECT_EQ(queued(), (std::vector<std::string>{"global/us/130.wav"}));
  wave("scenario\\Demo\\007.wav");
  // Number 7 is looked up in the scenario's own folder, with the number padded to three digits,
  // while 130 came from the global folder.
  vxPlaySpeech(7);
  EXPECT_EQ(queued().back(), "scenario/Demo/007.wav");
  // The scenario name becomes part of a path, so names with separators, a drive colon or steps to
  // a parent folder must queue nothing.
  for (const char* bad : {"..\\..\\etc", "C:Demo", "a/b", "a\\b"}) {
    _sndInit(32, nullptr);
    soundState.lastSpeech = -1;
    std::strcpy(_mg.ScenarioName, bad);
    vxPlaySpeech(7);
    EXPECT_TRUE(queued().empty()) << bad;
  }
  // Four names were refused, yet the log holds a single error line.
  EXPECT_EQ(log.count("Error vxPlaySpeech"), 1);
}

TEST_F(SoundFixture, ReportVolumesAndEffectFiles) {
  wave("OUTSIDE_ON_GER.WAV");
  wave("FIREDUPON.WAV");
  wave("p03.wav");
  struct Case {
    int report;
    int volume;
  } cases[] = {{36, 2200}, {1, 16000}};
  for (const Case& c : cases) {
    _sndInit(32, nullptr);
    vxPlayReport(c.report);
    ASSERT_EQ(snd::activeVoices(), 1);
    int handle = 1;
    while (!snd::voiceInfo(handle).playing && handle < 1000) ++handle;
    EXPECT_EQ(snd::voiceInfo(handle).volume1, c.volume) << c.report;
    EXPECT_EQ(tail(snd::voiceInfo(handle).file), kReportFiles[c.report]);
  }
  _sndInit(32, nullptr);
  vxPlayReport(2);  // no file: nothing plays
  EXPECT_EQ(snd::activeVoices(), 0);
  vxPlayPositionedSound(3, 64 << 16, 0, 0, 0);  // 0 means the full volume
  ASSERT_EQ(snd::activeVoices(), 1);
  int handle = 1;
  while (!snd::voiceInfo(handle).playing && handle < 1000) ++handle;
  EXPECT_EQ(snd::voiceInfo(handle).volume1, 32760 / 2);
  EXPECT_FLOAT_EQ(snd::voiceInfo(handle).x, 1.0f);  // 64.0 world units are 1.0
}

TEST_F(SoundFixture, EngineLoopVolumesCrossFadeByEngineSpeed) {
  struct Case {
    int kind;
    int32_t value;
    // For kind 2, v is the value less 1000, and 5200 + 800 = 6000. For kind 3, v is the value less
    // 2500 and the second volume is 6 x v: v = 100 gives 600 beside 8000 - 600 = 7400, and v =
    // 1500 gives 9000, where 8000 - 9000 would be negative.
    int32_t first, second;
  } cases[] = {
      {1, 1200, 0, 0},          // above 1000: the idle loop is silent
      {2, 1200, 5200, 800},     // v = 200
      {2, 2600, 0, 0},          // v above 1500
      {3, 2600, 7400, 600},     // v = 100
      {3, 9000, 0, 9000},        // v held at 1500: the first clamps to 0
      {0, -256000, 2000, 0},    // tracks: |value| >> 7
      {5, 500, 2000, 2000},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that an expected 0 was really written.
    int32_t a = -1, b = -1;
    vxEngineLoopVolumes(c.kind, c.value, &a, &b);
    EXPECT_EQ(a, c.first) << c.kind << " " << c.value;
    EXPECT_EQ(b, c.second) << c.kind << " " << c.value;
  }
  // The same call gave 5200 and 800 in the table above; with the engine off both loops must fall
  // silent.
  soundState.engineRunning = 0;
  int32_t a = -1, b = -1;
  vxEngineLoopVolumes(2, 1200, &a, &b);
  EXPECT_EQ(a + b, 0);
}

TEST_F(SoundFixture, LoopingSlotsRememberMissingFiles) {
  vxPlayTerrainSound(26);
  // The missing mark keeps a looping sound from searching the disk on each call. It outlasts both
  // the file turning up later and vxStopSound; vxClearSoundSlots removes it.
  EXPECT_EQ(soundState.slots[26], kSlotMissing);
  wave("TURRETTUR.WAV");
  vxPlayTerrainSound(26);  // not tried again
  EXPECT_EQ(soundState.slots[26], kSlotMissing);
  EXPECT_EQ(snd::activeVoices(), 0);
  vxStopSound(26);
  EXPECT_EQ(soundState.slots[26], kSlotMissing);

  wave("CANNONUP.WAV");
  vxPlayTerrainSound(28);
  const int32_t handle = soundState.slots[28];
  ASSERT_GT(handle, 0);
  EXPECT_TRUE(snd::voiceInfo(handle).loop);
  vxPlayTerrainSound(28);  // already playing
  EXPECT_EQ(snd::activeVoices(), 1);
  vxStopSound(28);
  EXPECT_EQ(soundState.slots[28], kSlotFree);
  EXPECT_EQ(_sndTestID(handle), 0);
  vxClearSoundSlots();
  EXPECT_EQ(soundState.slots[26], kSlotFree);
}

TEST_F(SoundFixture, EngineLoopStartsUnderTheLockAndStopsFarAway) {
  wave("outside_ger.wav");
  wave("highrpm_1.wav");
  int32_t handle = -1;
  // The lock counts down by one with each timer tick. Starting a loop sets it to 5, so one tick
  // frees this first start and the next loop would have to wait five.
  soundState.engineLock = 1;
  vxUpdateEngineSound(&handle, 0, 0, 0, 500, 200, 1);
  EXPECT_EQ(handle, -1);  // locked
  vxTickSoundTimer();
  vxUpdateEngineSound(&handle, 0, 0, 0, 500, 200, 1);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(soundState.engineLock, 5);
  const snd::VoiceInfo v = snd::voiceInfo(handle);
  EXPECT_EQ(tail(v.second), "highrpm_1.wav");
  EXPECT_EQ(v.value, 200);
  EXPECT_EQ(v.volume1, 2000);
  EXPECT_EQ(v.volume2, 2000);
  // 64 world units are 1.0, so this x is 101.0. Stopping also sets the caller's handle back to -1,
  // ready for a later start.
  vxUpdateEngineSound(&handle, 101 * 64 << 16, 0, 0, 500, 200, 1);  // beyond 100.0: stopped
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(snd::activeVoices(), 0);
}

}  // namespace

namespace {

// Measures how strong one frequency is with the Goertzel recurrence, reading only the first
// channel of the interleaved pairs. The factor 2 / n turns the result into the tone's peak
// amplitude. The max keeps a tiny negative rounding error out of the square root, and an empty
// recording gives 0.
double toneAmplitude(const std::vector<int16_t>& stereo, double hz) {
  const double w = 2 * M_PI * hz / snd::kRate, c = 2 * std::cos(w);
  double a = 0, b = 0;
  size_t n = 0;
  for (size_t i = 0; i + 1 < stereo.size(); i += 2, ++n) {
    const double next = stereo[i] + c * a - b;
    b = a, a = next;
  }
  return n ? 2 * std::sqrt(std::max(0.0, a * a + b * b - c * a * b)) / double(n) : 0;
}

// The looping report through the engine, recorded by SDL's disk driver.
TEST_F(SoundFixture, DiskMixHoldsAPlayingReportAtItsVolumeAndNotAStoppedOne) {
  const fs::path file = dir.path() / "target" / "WAVE" / "CANNONUP.WAV";
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(demo::writeWav(file.string(), demo::tone(440, 1.0, 20000), snd::kRate));
  struct Case {
    bool stop;
    // A playing tone should measure 20000 x 16000 / 32767, about 9766.
    double amplitude;  // 32000 at 50 percent: 16000 of 32767
  } cases[] = {{false, 20000.0 * 16000 / 32767}, {true, 0}};
  for (const Case& c : cases) {
    const std::string raw = dir.file(c.stop ? "stopped.raw" : "playing.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    // No delay between buffers lets the disk driver write faster than real time, so the 600 ms
    // wait yields a long recording.
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    ASSERT_EQ(_sndInit(32, nullptr), 1);
    vxClearSoundSlots();
    vxPlayTerrainSound(28);
    ASSERT_GT(soundState.slots[28], 0);
    if (c.stop) vxStopSound(28);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // Closing the mixer ends the recording, so it has to come before the file is read.
    _sndOff();
    const std::vector<uint8_t> bytes = testsupport::readBytes(raw);
    // The median of the second half's windows: the last buffer written while
    // the device closes may be cut short, however long the run took.
    constexpr size_t kWindowBytes = 2 * 4096 * sizeof(int16_t);
    // A window is 4096 stereo frames, 16384 bytes. More than four in the file means the second
    // half holds at least two whole ones. The first half is left out because it may contain
    // buffers mixed before the sound was started or stopped.
    ASSERT_GT(bytes.size(), 4 * kWindowBytes);
    std::vector<double> amplitudes;
    for (size_t at = bytes.size() / 2; at + kWindowBytes <= bytes.size(); at += kWindowBytes) {
      std::vector<int16_t> window(kWindowBytes / sizeof(int16_t));
      std::memcpy(window.data(), bytes.data() + at, kWindowBytes);
      amplitudes.push_back(toneAmplitude(window, 440));
    }
    std::nth_element(amplitudes.begin(), amplitudes.begin() + amplitudes.size() / 2, amplitudes.end());
    // The fixed 100 gives silence some room; the 5 percent scales with the tone, for about 588 in
    // all when it plays.
    EXPECT_NEAR(amplitudes[amplitudes.size() / 2], c.amplitude, 100 + c.amplitude * 0.05)
        << (c.stop ? "stopped" : "playing");
  }
}

}  // namespace

#include "engine/host/DeviceModules.h"
#include "engine/host/HostNeighbours.h"
#include "engine/scape/ScapeNeighbours.h"

namespace {

// The scene and the host reach the sound through their neighbour tables.
TEST_F(SoundFixture, NeighbourTablesCarryTheSoundCalls) {
  vxInstallDeviceModules();
  wave("p07.wav");
  wave("DRIVERD.WAV");
  wave("global\\ger\\401.wav");
  ASSERT_TRUE(scapeNeighbours.playPositionedSound);
  scapeNeighbours.playPositionedSound(7, 0, 0, 0, 0);
  // Together with the positioned sound this makes two voices. Number 15 is used again below as a
  // looping terrain sound, which takes a slot of its own.
  scapeNeighbours.playReport(15);
  EXPECT_EQ(snd::activeVoices(), 2);
  scapeNeighbours.changeSoundView(1);
  EXPECT_EQ(snd::currentView(), 1);
  hostNeighbours.sound.playSpeech(401);
  EXPECT_EQ(queued(), (std::vector<std::string>{"global/ger/401.wav"}));
  scapeNeighbours.playTerrainSound(15);
  ASSERT_GT(soundState.slots[15], 0);
  scapeNeighbours.stopSound(15);
  EXPECT_EQ(soundState.slots[15], kSlotFree);
  vxClearHostNeighbours();
}

}  // namespace

#include "engine/scape/UnitActors.h"
#include "engine/scape/vxscape.h"
#include "platform/Platform.h"

namespace {

TEST_F(SoundFixture, ViewpointLoopsFillTheMovingObjectsHandles) {
  for (const char* f : {"outside_track_us.wav", "outside_us.wav", "highrpm_1.wav", "highrpm_2.wav", "highrpm_3.wav",
                        "highrpm_4.wav", "highrpm_5.wav"})
    wave(f);
  auto* actor = static_cast<ScapeActor*>(plat::arenaCalloc(sizeof(ScapeActor)));
  auto* local = static_cast<ActorLocalData*>(plat::arenaCalloc(sizeof(ActorLocalData)));
  actor->owner = local;
  actor->type = 0;
  local->engineValue = 256 << 7;  // tracks: volume 2 x 256 at 50 percent
  actor->position[0] = 2 * 64 << 16;
  vxMovingObject object{};
  object.actor = actor;
  // Here -1 means that no loop has been started for the handle.
  for (int32_t& h : object.sounds) h = -1;
  soundState.playerEngineSpeed = 1200;
  // One loop starts per five synchronisations: the lock holds the others back.
  for (int sync = 0; sync < 16; ++sync) {
    vxTickSoundTimer();
    vxUpdateViewpointSounds(&object, 1);
  }
  for (int k = 0; k < 4; ++k) ASSERT_GT(object.sounds[k], 0) << k;
  EXPECT_EQ(tail(snd::voiceInfo(object.sounds[0]).file), "outside_track_us.wav");
  EXPECT_EQ(snd::voiceInfo(object.sounds[0]).volume1, 256);
  EXPECT_EQ(tail(snd::voiceInfo(object.sounds[3]).second), "highrpm_5.wav");
  EXPECT_EQ(snd::voiceInfo(object.sounds[1]).volume1, 0);     // 1200 silences the idle loop
  EXPECT_EQ(snd::voiceInfo(object.sounds[2]).volume1, 5200);  // v = 200
  EXPECT_FLOAT_EQ(snd::voiceInfo(object.sounds[2]).x, 2.0f);
  // The object is the viewpoint, so the listener sits at the same 2.0 as its loops.
  EXPECT_FLOAT_EQ(soundState.listener[0], 2.0f);
  plat::arenaFree(local);
  plat::arenaFree(actor);
}

}  // namespace
