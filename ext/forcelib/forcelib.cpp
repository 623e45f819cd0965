/*
 * Keeps one joystick and its haptic device in a single shared state object and turns force calls
 * into SDL haptic effects. _InitJoystick opens the first stick; the effect calls then convert
 * their arguments to SDL units and pass them to addEffect, which hands out a handle and plays the
 * effect if there is a device. _FF_StopEffect uses that handle to find the SDL effect again. Axis
 * reading takes two steps: _GetJoystickData samples the stick into the state, and
 * _GetJoystick_Axis only scales the last sample. _ReleaseJoystick undoes the opening and also runs
 * at the start of every _InitJoystick.
 */
#include "forcelib.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>

namespace {

struct ForceState {
  bool open = false;
  SDL_Joystick* joystick = nullptr;
  SDL_Haptic* haptic = nullptr;
  // Changes only what _HaveFF answers; effects are still played only through a real haptic device.
  bool assumed = false;
  float modifier = 100.0f;
  // Keeps counting across a release and a new init, so a handle from an earlier opening doesn't
  // match a newer effect.
  int nextHandle = 1;
  std::map<int, int> effects;  // our handle -> SDL effect id
  // 0x8000 is the middle of 0..0xFFFF, so an unsampled stick reads as centred.
  int32_t axes[3] = {0x8000, 0x8000, 0x8000};
  std::vector<std::string> log;
};

ForceState& state() {
  static ForceState s;
  return s;
}

void logCall(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logCall(const char* format, ...) {
  // Longer calls are cut to 159 characters plus the NUL.
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  state().log.emplace_back(line);
}

// Scales a percentage by the modifier, also a percentage, to SDL's 0..32767. Magnitude 50 with
// modifier 50 gives 0.25, hence 8191; negative values become 0 and values above full force stay at
// 32767.
Sint16 level(float magnitude) {
  const float scaled = magnitude / 100.0f * state().modifier / 100.0f;
  return Sint16(std::clamp(scaled, 0.0f, 1.0f) * 32767.0f);
}

// Degrees to SDL's polar hundredths, 0..35999.
Sint32 polar(float degrees) {
  // The remainder keeps the sign of the input, so negatives need a full turn added: -90 degrees
  // gives -9000, then 27000, while 450 degrees gives 9000.
  const Sint32 d = Sint32(std::lround(degrees * 100.0f)) % 36000;
  return d < 0 ? d + 36000 : d;
}

// Seconds to milliseconds: 1.5 becomes 1500.
Uint32 lengthMs(float duration) { return duration < 0 ? SDL_HAPTIC_INFINITY : Uint32(duration * 1000.0f); }

// Plays an effect when the stick can; the handle stands either way.
int addEffect(SDL_HapticEffect* effect) {
  ForceState& s = state();
  const int handle = s.nextHandle++;
  if (s.haptic && effect) {
    const int id = SDL_HapticNewEffect(s.haptic, effect);
    // A failed upload leaves no map entry, so stopping that handle later simply finds nothing.
    if (id >= 0) {
      SDL_HapticRunEffect(s.haptic, id, 1);
      s.effects[handle] = id;
    }
  }
  return handle;
}

}  // namespace

extern "C" {

int _InitJoystick(void*, void*, int range, int deadZone, int inputReady) {
  _ReleaseJoystick();
  ForceState& s = state();
  logCall("InitJoystick(%d, %d, %d)", range, deadZone, inputReady);
  // Without haptic support the joystick alone is enough, so the axes still work and _HaveFF
  // reports no device.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC) != 0 &&
      SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
    return 0;
  SDL_JoystickUpdate();
  if (SDL_NumJoysticks() < 1) {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC);
    return 0;
  }
  s.joystick = SDL_JoystickOpen(0);
  if (!s.joystick) {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC);
    return 0;
  }
  if (SDL_JoystickIsHaptic(s.joystick) == 1) s.haptic = SDL_HapticOpenFromJoystick(s.joystick);
  s.open = true;
  return 1;
}

int _HaveFF() {
  const ForceState& s = state();
  return s.open && (s.haptic || s.assumed) ? 1 : 0;
}

int _FF_StartAutocenterForce() {
  ForceState& s = state();
  logCall("StartAutocenterForce()");
  // 40 is on SDL's 0..100 autocentre scale. The handle returned below comes from the same counter
  // as the effects, so it can't collide with one of theirs.
  if (s.haptic && (SDL_HapticQuery(s.haptic) & SDL_HAPTIC_AUTOCENTER)) SDL_HapticSetAutocenter(s.haptic, 40);
  return s.nextHandle++;
}

int _FF_LinearForce(float direction, float duration, float magnitude) {
  logCall("LinearForce(%.1f, %.1f, %.1f)", direction, duration, magnitude);
  SDL_HapticEffect e{};
  e.type = SDL_HAPTIC_CONSTANT;
  e.constant.direction.type = SDL_HAPTIC_POLAR;
  e.constant.direction.dir[0] = polar(direction);
  e.constant.length = lengthMs(duration);
  e.constant.level = level(magnitude);
  return addEffect(&e);
}

int _FF_PeriodForce(float direction, float duration, float periodMs, float magnitude) {
  logCall("PeriodForce(%.1f, %.1f, %.1f, %.2f)", direction, duration, periodMs, magnitude);
  SDL_HapticEffect e{};
  e.type = SDL_HAPTIC_SINE;
  e.periodic.direction.type = SDL_HAPTIC_POLAR;
  e.periodic.direction.dir[0] = polar(direction);
  e.periodic.length = lengthMs(duration);
  // The clamp keeps the period within Uint16 and above zero; a period of 0 plays as 1 ms.
  e.periodic.period = Uint16(std::clamp(periodMs, 1.0f, 1000.0f));
  // Here magnitude is a fraction of 1, unlike the percentage _FF_LinearForce takes: 0.5 becomes 50
  // before level applies the modifier.
  e.periodic.magnitude = level(std::clamp(magnitude * 100.0f, 0.0f, 100.0f));
  return addEffect(&e);
}

void _FF_StopEffect(int handle) {
  ForceState& s = state();
  logCall("StopEffect(%d)", handle);
  if (auto it = s.effects.find(handle); it != s.effects.end()) {
    if (s.haptic) SDL_HapticDestroyEffect(s.haptic, it->second);
    s.effects.erase(it);
  }
}

void _FF_Autocenter(int handle, float x, float y, float range, float strength) {
  logCall("Autocenter(%d, %.0f, %.0f, %.0f, %.0f)", handle, x, y, range, strength);
  ForceState& s = state();
  if (s.haptic && (SDL_HapticQuery(s.haptic) & SDL_HAPTIC_AUTOCENTER)) {
    // Stronger centring the farther the stick stands from the middle.
    const float off = std::min(1.0f, std::hypot(x - range / 2, y - range / 2) / (range / 2));
    // With range 1000 and strength 80, a stick at (500, 500) has off 0 and gets 40; at (1000, 500)
    // off is 1 and 120 is clamped to 100.
    SDL_HapticSetAutocenter(s.haptic, int(std::clamp(strength * (0.5f + off), 0.0f, 100.0f)));
  }
}

void _GetJoystickData() {
  ForceState& s = state();
  if (!s.joystick) return;
  SDL_JoystickUpdate();
  // SDL's -32768..32767 is shifted to 0..0xFFFF; an axis the stick lacks reads as centred.
  for (int i = 0; i < 3; ++i)
    s.axes[i] = i < SDL_JoystickNumAxes(s.joystick) ? int32_t(SDL_JoystickGetAxis(s.joystick, i)) + 0x8000 : 0x8000;
}

// The axes scaled to the range the stick was opened with (0..1000).
void _GetJoystick_Axis(int32_t* x, int32_t* y, int32_t* z) {
  const ForceState& s = state();
  int32_t* out[3] = {x, y, z};
  for (int i = 0; i < 3; ++i)
    if (out[i]) *out[i] = int32_t(int64_t(s.axes[i]) * 1000 / 0xFFFF);
}

void _SetJoystickModifier(float maximumForce) {
  logCall("SetJoystickModifier(%.0f)", maximumForce);
  // level reads the modifier when an effect is built, so a change applies to later effects and not
  // to those already running.
  state().modifier = std::clamp(maximumForce, 0.0f, 100.0f);
}

void _ReleaseJoystick() {
  ForceState& s = state();
  if (!s.open) return;
  logCall("ReleaseJoystick()");
  // Effects are destroyed before their haptic device, and the device before the joystick it was
  // opened from.
  if (s.haptic) {
    for (const auto& [handle, id] : s.effects) SDL_HapticDestroyEffect(s.haptic, id);
    SDL_HapticClose(s.haptic);
  }
  s.effects.clear();
  s.haptic = nullptr;
  if (s.joystick) SDL_JoystickClose(s.joystick);
  s.joystick = nullptr;
  s.open = false;
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC);
}

}  // extern "C"

namespace ff {
std::vector<std::string> callLog() { return state().log; }
void clearCallLog() { state().log.clear(); }
void assumeForceFeedback(bool on) { state().assumed = on; }
}  // namespace ff
