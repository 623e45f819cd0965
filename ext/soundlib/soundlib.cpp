/*
 * Mixes sounds into 16-bit stereo, either on SDL's audio thread or, without a device, whenever
 * snd::mix is called. Effects become voices at once, while speech waits in a time-ordered queue
 * until _sndManageSpeak moves one entry into a voice. Both load their WAV through a cache that
 * converts it to mono at kRate, and each mix removes the one-shots that have run out. One Mixer
 * holds all this, and its lock keeps callers and the audio thread apart. _sndInit clears
 * everything before it opens a device, so it also drops sounds already playing.
 */
#include "soundlib.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Platform.h"

namespace {

using Samples = std::shared_ptr<const std::vector<int16_t>>;  // mono, kRate

struct Voice {
  int handle = -1;
  bool speech = false;
  bool loop = false;
  Samples first, second;
  size_t position = 0;
  int volume1 = 0, volume2 = 0;
  float x = 0, y = 0, z = 0;
  int value = 64;
  std::string file, secondFile;
};

struct Mixer {
  // The helpers that work on the mixer do not lock; whoever calls them must hold this. A pointer
  // from findVoice is good only until the list of voices changes.
  std::recursive_mutex lock;
  SDL_AudioDeviceID device = 0;
  bool started = false;
  int voiceLimit = snd::kMaxVoices;
  std::vector<Voice> voices;
  std::vector<snd::SpeechEntry> speech;  // by time, then by arrival
  // Keyed by the path as given, before resolvePath. A failed load is not stored, so it is tried
  // again next time.
  std::map<std::string, Samples> cache;
  // Keeps counting across _sndOff, so a handle from before a restart does not match a new voice.
  int nextHandle = 1;
  int view = 0;
};

Mixer& mixer() {
  static Mixer m;
  return m;
}

// A WAV file as mono 16-bit samples at the mixer's rate; null when it does not load.
Samples loadWav(const std::string& systemPath) {
  Mixer& m = mixer();
  if (auto it = m.cache.find(systemPath); it != m.cache.end()) return it->second;
  const std::string path = plat::resolvePath(systemPath);
  SDL_AudioSpec format;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.c_str(), &format, &buffer, &length)) return nullptr;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16SYS, 1, snd::kRate) < 0) {
    SDL_FreeWAV(buffer);
    return nullptr;
  }
  // SDL converts in place and the data may grow up to len_mult times on the way, so the buffer is
  // sized for that before the copy.
  std::vector<uint8_t> work(size_t(length) * std::max(1, cvt.len_mult));
  std::copy(buffer, buffer + length, work.begin());
  SDL_FreeWAV(buffer);
  cvt.buf = work.data();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return nullptr;
  const size_t bytes = cvt.needed ? size_t(cvt.len_cvt) : length;
  auto samples = std::make_shared<std::vector<int16_t>>(bytes / 2);
  std::memcpy(samples->data(), work.data(), samples->size() * 2);
  m.cache[systemPath] = samples;
  return samples;
}

// Value 64 halves the sound at distance 16; at 50 it leaves 1 / (1 + 200 / 64) = 0.24. Values
// below 1 count as 1, which avoids a division by zero.
float attenuation(const Voice& v) {
  const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return 1.0f / (1.0f + d * 4.0f / float(std::max(1, v.value)));
}

void mixVoices(int16_t* out, int frames) {
  Mixer& m = mixer();
  std::vector<int32_t> acc(size_t(frames) * 2, 0);
  for (Voice& v : m.voices) {
    const float fall = v.speech ? 1.0f : attenuation(v);
    // The side away from the sound is lowered and the near side is not raised: x 50, y 0 gives a
    // pan of 50 / 51, so left keeps 0.02 and right 1. The 1 in the divisor covers a sound at the
    // listener.
    const float pan = v.speech ? 0.0f : std::clamp(v.x / (std::fabs(v.x) + std::fabs(v.y) + 1.0f), -1.0f, 1.0f);
    const float left = std::min(1.0f, 1.0f - pan) * fall, right = std::min(1.0f, 1.0f + pan) * fall;
    const float g1 = float(v.volume1) / 32767.0f, g2 = float(v.volume2) / 32767.0f;
    for (int f = 0; f < frames; ++f) {
      float s = 0;
      bool any = false;
      if (v.first && v.position < v.first->size()) s += g1 * float((*v.first)[v.position]), any = true;
      if (v.second && !v.second->empty()) {
        s += g2 * float((*v.second)[v.position % v.second->size()]);
        any = true;
      }
      if (!any) break;
      acc[2 * size_t(f)] += int32_t(s * left);
      acc[2 * size_t(f) + 1] += int32_t(s * right);
      ++v.position;
      // Going back to 0 restarts the second file too, so in a loop only as much of it is heard as
      // the first is long.
      if (v.loop && v.first && v.position >= v.first->size()) v.position = 0;
    }
  }
  // Ended one-shots free their voice.
  std::erase_if(m.voices, [](const Voice& v) { return !v.loop && (!v.first || v.position >= v.first->size()); });
  for (size_t i = 0; i < acc.size(); ++i) out[i] = int16_t(std::clamp(acc[i], -32768, 32767));
}

void SDLCALL audioCallback(void*, Uint8* stream, int bytes) {
  std::lock_guard guard(mixer().lock);
  mixVoices(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

Voice* findVoice(int handle) {
  for (Voice& v : mixer().voices)
    if (v.handle == handle) return &v;
  return nullptr;
}

bool speechPlaying() {
  for (const Voice& v : mixer().voices)
    if (v.speech) return true;
  return false;
}

int clampVolume(int v) { return std::clamp(v, 0, 0x7FFF); }

}  // namespace

extern "C" {

int _sndInit(int voices, void*) {
  _sndOff();
  Mixer& m = mixer();
  std::lock_guard guard(m.lock);
  // The limit is set before SDL is tried, so after a failure, which returns 0, sounds can still be
  // started and mixed by hand.
  m.voiceLimit = std::clamp(voices, 1, snd::kMaxVoices);
  m.started = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec want{}, have{};
  want.freq = snd::kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = audioCallback;
  m.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!m.device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  SDL_PauseAudioDevice(m.device, 0);
  return 1;
}

void _sndOff() {
  Mixer& m = mixer();
  // The device is closed before the lock is taken: closing waits for a callback that may itself be
  // waiting for the lock.
  if (m.device) {
    SDL_CloseAudioDevice(m.device);  // waits for the callback
    m.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::lock_guard guard(m.lock);
  m.voices.clear();
  m.speech.clear();
  m.cache.clear();
  m.started = false;
}

void _sndChangeView(int view) {
  std::lock_guard guard(mixer().lock);
  mixer().view = view;
}

void _sndManageSpeak(int32_t time) {
  Mixer& m = mixer();
  std::lock_guard guard(m.lock);
  if (speechPlaying() || m.speech.empty() || m.speech.front().time > time) return;
  const snd::SpeechEntry entry = m.speech.front();
  // The entry is gone before its file is loaded, so a file that does not load or a full mixer
  // costs that one entry and does not hold up the queue.
  m.speech.erase(m.speech.begin());
  Samples s = loadWav(entry.file);
  if (!s || int(m.voices.size()) >= m.voiceLimit) return;
  Voice v;
  v.handle = m.nextHandle++;
  v.speech = true;
  v.first = s;
  v.volume1 = clampVolume(entry.volume);
  v.file = entry.file;
  m.voices.push_back(std::move(v));
}

int _sndInsertSpeakVol(const char* file, int32_t time, int volume) {
  if (!file) return 0;
  Mixer& m = mixer();
  std::lock_guard guard(m.lock);
  // upper_bound puts an entry after those with the same time, so equal times play in the order
  // they came. The file is not opened until its turn.
  auto at = std::upper_bound(m.speech.begin(), m.speech.end(), time,
                             [](int32_t t, const snd::SpeechEntry& e) { return t < e.time; });
  m.speech.insert(at, {file, time, volume});
  return 1;
}

int _sndInsertFXVol(const char* file, const char* second, int loop, int value, float x, float y, float z, int volume) {
  if (!file) return -1;
  Mixer& m = mixer();
  std::lock_guard guard(m.lock);
  if (int(m.voices.size()) >= m.voiceLimit) return -1;
  Samples a = loadWav(file);
  if (!a) return -1;
  Samples b = second ? loadWav(second) : nullptr;
  if (second && !b) return -1;
  Voice v;
  v.handle = m.nextHandle++;
  v.loop = loop != 0;
  v.first = a;
  v.second = b;
  v.value = value;
  v.x = x, v.y = y, v.z = z;
  v.volume1 = clampVolume(volume);
  v.volume2 = b ? clampVolume(volume) : 0;
  v.file = file;
  v.secondFile = second ? second : "";
  m.voices.push_back(std::move(v));
  // v has been moved from, so the handle is read from the list.
  return m.voices.back().handle;
}

void _sndVolumeFX(int handle, int volume1, int volume2) {
  std::lock_guard guard(mixer().lock);
  if (Voice* v = findVoice(handle)) v->volume1 = clampVolume(volume1), v->volume2 = clampVolume(volume2);
}

void _sndPositionFX(int handle, float x, float y, float z) {
  std::lock_guard guard(mixer().lock);
  if (Voice* v = findVoice(handle)) v->x = x, v->y = y, v->z = z;
}

// Ended voices are removed while mixing, so a one-shot tests as 0 only after the mix that reached
// its end.
int _sndTestID(int handle) {
  std::lock_guard guard(mixer().lock);
  return findVoice(handle) ? 1 : 0;
}

void _sndStopFX(int handle) {
  std::lock_guard guard(mixer().lock);
  std::erase_if(mixer().voices, [handle](const Voice& v) { return v.handle == handle; });
}

}  // extern "C"

namespace snd {

void mix(int16_t* out, int frames) {
  std::lock_guard guard(mixer().lock);
  mixVoices(out, frames);
}

std::vector<SpeechEntry> speechQueue() {
  std::lock_guard guard(mixer().lock);
  return mixer().speech;
}

VoiceInfo voiceInfo(int handle) {
  std::lock_guard guard(mixer().lock);
  const Voice* v = findVoice(handle);
  if (!v) return {};
  return {true, v->file, v->secondFile, v->loop, v->value, v->volume1, v->volume2, v->x, v->y, v->z};
}

int activeVoices() {
  std::lock_guard guard(mixer().lock);
  return int(mixer().voices.size());
}

bool deviceOpen() { return mixer().device != 0; }
int currentView() { return mixer().view; }

}  // namespace snd
