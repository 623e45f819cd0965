/*
 * Plays speech, crew reports, effects and engine loops through the sound library, as long as the
 * init callback has set soundState.on. A one-shot sound finds its file, checks that it exists and
 * is inserted at a place in the listener's space. A looping sound keeps its handle, by which later
 * calls move it, change its volume or stop it. For the viewpoint's vehicle four engine loops are
 * updated together, and its position is then stored as the place where reports are heard.
 * vxInstallSound puts these functions into the host's sound table.
 */
#include "Sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "EngineHost.h"
#include "HostNeighbours.h"
#include "ai/core/GlobalRecords.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/DataPaths.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/pipeline/Transform.h"
#include "engine/scape/UnitActors.h"
#include "engine/scape/vxscape.h"
#include "ext/soundlib/soundlib.h"
#include "platform/Platform.h"

SoundState soundState;

// The report number is the index into this table, and soundState.slots uses the same numbers.
// Callers and the volume choice in vxPlayReport use fixed numbers, so a new file belongs at the
// end, with kReportCount raised.
const char* const kReportFiles[kReportCount] = {
    "ONTARGET.WAV",        "FIREDUPON.WAV",       "SPOTTEDBLIND.WAV",   "GUNNERDEAD.WAV",
    "RADIOOPDEAD.WAV",     "DRIVERDEAD.WAV",      "COMMANDERDEAD.WAV",  "LOADERDEAD.WAV",
    "GUNNERUNAVAILW.WAV",  "GUNNERUNAVAILD.WAV",  "RADIOOPW.WAV",       "RADIOOPD.WAV",
    "LOADERW.WAV",         "LOADERD.WAV",         "DRIVERW.WAV",        "DRIVERD.WAV",
    "GUNNERWOUNDED.WAV",   "RADIOOPWOUNDED.WAV",  "LOADERWOUNDED.WAV",  "DRIVERWOUNDED.WAV",
    "COMMANDERWOUNDED.WAV", "INFPANIC.WAV",       "INFPINNED.WAV",      "INFDIED.WAV",
    "OUTOFAPHE.WAV",       "OUTOFMGAMMO.WAV",     "TURRETTUR.WAV",      "TURRETTRAVBROKEN.WAV",
    "CANNONUP.WAV",        "CANNONDOWN.WAV",      "CANNOND.WAV",        "LOADED.WAV",
    "RELOAD.WAV",          "PLAYERDROP.WAV",      "INCOMINGCHAT.WAV",   "OUTSIDE_OFF_GER.WAV",
    "OUTSIDE_ON_GER.WAV",  "OUTSIDE_OFF_US.WAV",  "OUTSIDE_ON_US.WAV"};

namespace {

constexpr int32_t kFullVolume = 32760;
constexpr int kOneShotValue = 64;
constexpr int kLoopValue = 200;

struct EngineLoopFiles {
  const char* first;
  const char* second;
};
// Indexed by loop kind: 4 to 7 serve nation 1 and 0 to 3 the others. Kinds 0 and 4 have a single
// file; the rest have a pair whose volumes vxEngineLoopVolumes shifts from the first to the
// second.
constexpr EngineLoopFiles kEngineLoops[8] = {
    {"outside_track_ger.wav", nullptr}, {"outside_ger.wav", "highrpm_1.wav"}, {"highrpm_2.wav", "highrpm_3.wav"},
    {"highrpm_4.wav", "highrpm_5.wav"}, {"outside_track_us.wav", nullptr},    {"outside_us.wav", "highrpm_1.wav"},
    {"highrpm_2.wav", "highrpm_3.wav"}, {"highrpm_4.wav", "highrpm_5.wav"}};

// The name helps to choose the folder and is then appended to it, so it may contain subfolders.
std::string soundFile(const char* name) { return vxPickDataPath(6, name) + name; }

int32_t missionTime() { return _Timing[TIM_MISSION_TIME]; }

int32_t clampVolume(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 0x7FFF)); }
// The product is made in 64 bits and clamped to 0 to 32767 afterwards: 32760 at 50 percent gives
// 16380.
int32_t percentOf(int64_t v, int32_t percent) { return clampVolume(v * percent / 100); }

struct Place {
  float x, y, z;
};
// A view-relative world position in the camera's space, in the library's units.
Place toListenerSpace(int32_t x, int32_t y, int32_t z) {
  FixVector in{x, y, z}, out{};
  vxTransformPoint(&out, &cameraMatrix, &in);
  // The first division undoes the 16.16 fixed point, the second turns 64 world units into one
  // library unit, so 6400 units become 100.
  auto f = [](int32_t v) { return float(v) / 65536.0f / 64.0f; };
  return {f(out.x), f(out.y), f(out.z)};
}

// The scenario folder is the display name only when it is one plain folder
// name: no separator, no drive colon, no "..".
bool plainFolderName(const std::string& name) {
  return !name.empty() && name.find_first_of("\\/:") == std::string::npos && name.find("..") == std::string::npos;
}

// Keeps a bad scenario name from being logged at each speech; the init callback clears it.
bool g_badScenarioLogged = false;

}  // namespace

int32_t vxScaleFxVolume(int32_t v) { return percentOf(v, soundState.fxVolume); }
int32_t vxScaleSpeechVolume(int32_t v) { return percentOf(v, soundState.speechVolume); }

int vxFileExists(const char* name) {
  FILE* f = name ? std::fopen(plat::resolvePath(name).c_str(), "rb") : nullptr;
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

// Numbers below 100 are the scenario's own speech, the others come from the global folders. The
// same number twice in a row plays once.
void vxPlaySpeech(int n) {
  if (!soundState.on || n < 0 || n == soundState.lastSpeech) return;
  char name[96];
  if (n < 100) {
    // The length is bounded by the array, so a name that fills it without a closing zero is still
    // read correctly.
    const std::string scenario(_mg.ScenarioName, strnlen(_mg.ScenarioName, sizeof _mg.ScenarioName));
    if (plainFolderName(scenario)) {
      std::snprintf(name, sizeof name, "scenario\\%s\\%03d.wav", scenario.c_str(), n);
      const std::string file = soundFile(name);
      if (vxFileExists(file.c_str()))
        _sndInsertSpeakVol(file.c_str(), missionTime(), vxScaleSpeechVolume(kFullVolume));
    } else if (!g_badScenarioLogged) {
      g_badScenarioLogged = true;
      vxAddToLog("Error vxPlaySpeech", ("no scenario speech for the name \"" + scenario + "\"").c_str());
    }
  } else {
    const bool switch59 = engineScenario.realismSettings[59] != 0;
    const bool english = engineHost.language == 0;
    // With the setting on, just one of the two folders changes: geror replaces ger when the
    // language is 0, and usor replaces us for other languages.
    const char* german = switch59 && english ? "global\\geror\\%03d.wav" : "global\\ger\\%03d.wav";
    const char* us = switch59 && !english ? "global\\usor\\%03d.wav" : "global\\us\\%03d.wav";
    char names[2][96];
    std::snprintf(names[0], sizeof names[0], german, n);
    std::snprintf(names[1], sizeof names[1], us, n);
    const int own = vxPlayerSide() == 1 ? 1 : 0;
    // The player's own side is tried first and the other side's file is the fallback; the first
    // one found plays.
    for (int pick : {own, 1 - own}) {
      const std::string file = soundFile(names[pick]);
      if (vxFileExists(file.c_str())) {
        _sndInsertSpeakVol(file.c_str(), missionTime(), vxScaleSpeechVolume(kFullVolume));
        break;
      }
    }
  }
  // Set even when no file was found, so a missing speech is not searched for again until another
  // number comes.
  soundState.lastSpeech = n;
}

void vxPlayPositionedSound(int n, int32_t x, int32_t y, int32_t z, int32_t volume) {
  if (!soundState.on) return;
  char name[16];
  // Numbers are padded to two digits: 7 gives p07.wav.
  std::snprintf(name, sizeof name, "p%02d.wav", n);
  const std::string file = soundFile(name);
  if (!vxFileExists(file.c_str())) return;
  const Place p = toListenerSpace(x, y, z);
  // A volume of 0 stands for full volume, not for silence.
  _sndInsertFXVol(file.c_str(), nullptr, 0, kOneShotValue, p.x, p.y, p.z,
                  vxScaleFxVolume(volume == 0 ? kFullVolume : volume));
}

void vxPlayReport(int n) {
  if (!soundState.on || n < 0 || n >= kReportCount) return;
  const std::string file = soundFile(kReportFiles[n]);
  if (!vxFileExists(file.c_str())) return;
  // The outside sounds 35 to 38 are far quieter than the rest. At an effects volume of 50 percent,
  // report 36 plays at 2200 and an ordinary one at 16000.
  const int32_t volume = n == 36 || n == 38 ? 4400 : n == 35 || n == 37 ? 2800 : 32000;
  const float* l = soundState.listener;
  _sndInsertFXVol(file.c_str(), nullptr, 0, kOneShotValue, l[0], l[1], l[2], vxScaleFxVolume(volume));
}

// Starts a report as a lasting sound and keeps its handle in the slot of that number. A slot in
// use makes the call do nothing, so it can be repeated while the sound runs.
void vxPlayTerrainSound(int n) {
  if (!soundState.on || n < 0 || n >= kReportCount || soundState.slots[n] != kSlotFree) return;
  const std::string file = soundFile(kReportFiles[n]);
  if (!vxFileExists(file.c_str())) {
    // Remembers the missing file, so the disk is not asked again until the slots are cleared.
    soundState.slots[n] = kSlotMissing;
    return;
  }
  const float* l = soundState.listener;
  soundState.slots[n] =
      _sndInsertFXVol(file.c_str(), nullptr, 1, kOneShotValue, l[0], l[1], l[2], vxScaleFxVolume(32000));
}

void vxStopSound(int n) {
  if (!soundState.on || n < 0 || n >= kReportCount) return;
  int32_t& slot = soundState.slots[n];
  // A missing mark holds no handle to stop, and it is kept so that the file is not looked for
  // again.
  if (slot == kSlotFree || slot == kSlotMissing) return;
  _sndStopFX(slot);
  slot = kSlotFree;
}

// Only forgets the handles and stops no sound, so a sound still running could no longer be ended
// through vxStopSound.
void vxClearSoundSlots() {
  for (int32_t& s : soundState.slots) s = kSlotFree;
}

void vxTickSoundTimer() {
  if (soundState.engineLock > 0) --soundState.engineLock;
}

// Turns engine speed into the volumes of a loop's two files. Of a nation's three speed loops one
// at most sounds at a time: the first up to 1000, the second from 1001 to 2500, the third above
// that. Within each range the first file fades as the second grows.
void vxEngineLoopVolumes(int kind, int32_t value, int32_t* first, int32_t* second) {
  const int32_t V = soundState.fxVolume;
  const bool running = soundState.engineRunning != 0;
  *first = *second = 0;
  switch (kind) {
    case 0:
    case 4: {
      // The sign is dropped, so both directions sound alike: -256000 shifted by 7 gives 2000,
      // doubled to 4000 before the percentage. The limit of 16000 keeps the doubled value at
      // 32000.
      const int64_t t = std::min<int64_t>(std::llabs(int64_t{value}) >> 7, 16000);
      *first = percentOf(2 * t, V);
      return;
    }
    case 1:
    case 5:
      // Silent until the engine's start time is reached. At 500 both files get 4000 before the
      // percentage.
      if (value > 1000 || !running || missionTime() < soundState.engineStartTime) return;
      *first = percentOf(8000 - 8 * int64_t{value}, V);
      *second = vxScaleFxVolume(clampVolume(8 * int64_t{value}));
      return;
    case 2:
    case 6: {
      // At 2000 this is 1000, which gives 4000 for the first file and 8000 for the second.
      const int64_t v = int64_t{value} - 1000;
      if (v > 1500 || v <= 0 || !running) return;
      *first = percentOf(12000 - 8 * v, V);
      *second = vxScaleFxVolume(clampVolume(8 * v));
      return;
    }
    case 3:
    case 7: {
      int64_t v = int64_t{value} - 2500;
      if (v <= 0 || !running) return;
      // From 4000 up the volumes no longer change: the first comes out at -2000, which clamps to
      // 0, and the second stays at 18000.
      v = std::min<int64_t>(v, 1500);
      *first = percentOf(16000 - 12 * v, V);
      *second = vxScaleFxVolume(clampVolume(12 * v));
      return;
    }
    default:
      return;
  }
}

void vxUpdateEngineSound(int32_t* handle, int32_t x, int32_t y, int32_t z, int32_t value, int32_t distance,
                         int kind) {
  if (!soundState.on || !handle || kind < 0 || kind > 7) return;
  // A handle the library no longer knows is dropped, so that the loop can be started again below.
  if (_sndTestID(*handle) == 0) *handle = -1;
  const Place p = toListenerSpace(x, y, z);
  // Beyond 100 library units on either of these axes the loop is stopped, not just turned down; it
  // starts anew when the vehicle comes back.
  if (std::fabs(p.x) > 100.0f || std::fabs(p.y) > 100.0f) {
    if (*handle != -1) {
      _sndStopFX(*handle);
      *handle = -1;
    }
    return;
  }
  // The lock is shared by all engine loops, so after one start the next must wait five timer
  // ticks. A loop that finds it set is tried again at a later call.
  if (*handle == -1 && soundState.engineLock == 0) {
    soundState.engineLock = 5;
    const EngineLoopFiles& files = kEngineLoops[kind];
    const std::string first = soundFile(files.first);
    const std::string second = files.second ? soundFile(files.second) : std::string();
    // Starts at volume 0; the proper volumes follow at once below.
    const int h = _sndInsertFXVol(first.c_str(), files.second ? second.c_str() : nullptr, 1, distance, p.x, p.y, p.z, 0);
    if (h != -1) *handle = h;
  }
  if (*handle == -1) return;
  int32_t a = 0, b = 0;
  vxEngineLoopVolumes(kind, value, &a, &b);
  _sndVolumeFX(*handle, a, b);
  _sndPositionFX(*handle, p.x, p.y, p.z);
}

void vxSetListenerPosition(float x, float y, float z) {
  soundState.listener[0] = x, soundState.listener[1] = y, soundState.listener[2] = z;
}

void vxUpdateViewpointSounds(vxMovingObject* object, int nation) {
  if (!object || !soundState.on) return;
  ScapeActor* actor = object->actor;
  if (!actor) return;
  // A unit actor's owner record is its local data.
  const auto* local = static_cast<const ActorLocalData*>(actor->owner.get());
  const int32_t* p = actor->position;
  const int first = nation == 1 ? 4 : 0;
  for (int k = 0; k < 4; ++k) {
    // The first loop follows the actor's own engineValue, or 0 without local data. The other three
    // follow the player's engine speed, whichever object is passed.
    const int32_t value = k == 0 ? (local ? local->engineValue : 0) : soundState.playerEngineSpeed;
    vxUpdateEngineSound(&object->sounds[k], p[0], p[1], p[2], value, kLoopValue, first + k);
  }
  const Place at = toListenerSpace(p[0], p[1], p[2]);
  // Stored for vxPlayReport and vxPlayTerrainSound, which play at this place.
  vxSetListenerPosition(at.x, at.y, at.z);
}

void vxInstallSound() {
  SoundNeighbours s;
  s.init = [](int channels) {
    soundState.on = 1;
    // The volumes are copied from the options at this point, and speech takes the music volume.
    soundState.fxVolume = engineHost.options.soundVolume;
    soundState.speechVolume = engineHost.options.musicVolume;
    // No speech has the number -1, so the first one asked for is not mistaken for a repeat.
    soundState.lastSpeech = -1;
    g_badScenarioLogged = false;
    _sndInit(channels, engineHost.window);
    vxClearSoundSlots();
  };
  s.off = [] {
    _sndOff();
    soundState.on = 0;
  };
  s.changeView = [](int view) { _sndChangeView(view); };
  s.manageSpeak = [](int32_t time) { _sndManageSpeak(time); };
  s.stopFX = [](int32_t handle) { _sndStopFX(handle); };
  s.playReport = vxPlayReport;
  s.playSpeech = vxPlaySpeech;
  s.playEffectAt = [](int n, int32_t x, int32_t y, int32_t z, int volume) { vxPlayPositionedSound(n, x, y, z, volume); };
  s.countTimerDown = vxTickSoundTimer;
  s.updateEngineSounds = [](void* object, int nation) {
    vxUpdateViewpointSounds(static_cast<vxMovingObject*>(object), nation);
  };
  vxInstallSoundNeighbours(std::move(s));
}
