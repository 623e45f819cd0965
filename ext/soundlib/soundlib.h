// Our sound library: a mixer of up to 32 voices over SDL2 audio. Speech is
// queued by mission time and played one file after another; effects start
// at once, optionally looping, with a handle; an engine loop plays two files
// together with a volume each. Volumes run 0..0x7FFF; a position (listener-
// relative, x right, y ahead) gives the pan and the distance fall-off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"

extern "C" {
// 1 when an audio device opened; without one the mixer still runs through snd::mix.
BR_EXPORT int _sndInit(int voices, void* window);
BR_EXPORT void _sndOff();
BR_EXPORT void _sndChangeView(int view);
BR_EXPORT void _sndManageSpeak(int32_t time);
BR_EXPORT int _sndInsertSpeakVol(const char* file, int32_t time, int volume);
// The handle, or -1 when the file does not load or every voice is busy.
// `value` is the distance at which the sound has fallen to half, times 4.
BR_EXPORT int _sndInsertFXVol(const char* file, const char* second, int loop, int value, float x, float y, float z,
                              int volume);
BR_EXPORT void _sndVolumeFX(int handle, int volume1, int volume2);
BR_EXPORT void _sndPositionFX(int handle, float x, float y, float z);
BR_EXPORT int _sndTestID(int handle);  // 0 when the sound has ended
BR_EXPORT void _sndStopFX(int handle);
}

namespace snd {

constexpr int kRate = 22050;
constexpr int kMaxVoices = 32;

struct SpeechEntry {
  std::string file;
  int32_t time;
  int volume;
};

struct VoiceInfo {
  bool playing = false;
  std::string file, second;
  bool loop = false;
  int value = 0, volume1 = 0, volume2 = 0;
  float x = 0, y = 0, z = 0;
};

// Mixes the next `frames` stereo frames into `out` (interleaved left, right).
// Only for runs without a device (the device's callback mixes otherwise).
BR_EXPORT void mix(int16_t* out, int frames);
BR_EXPORT std::vector<SpeechEntry> speechQueue();
BR_EXPORT VoiceInfo voiceInfo(int handle);
BR_EXPORT int activeVoices();
BR_EXPORT bool deviceOpen();
BR_EXPORT int currentView();

}  // namespace snd
