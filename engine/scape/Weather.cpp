/*
 * Turns the AI's current weather entry into a fading visibility and a field of falling drops, one
 * step per frame. The update compares the wanted kind with the one in weatherState; on a
 * difference it lets the old kind fade out, then spawns the new field or hides the drops, and
 * fades in. Movement steps the first dropCount drops and uses their delays to switch them on or
 * off at staggered times. The surroundings are reached through weatherNeighbours, where an unset
 * hook falls back to a default or is skipped.
 */
#include "Weather.h"

#include <algorithm>

#include "engine/core/AIRecordAccess.h"
#include "platform/Platform.h"

WeatherState weatherState;
namespace {
PrecipitationDrop* allocateDrops() {
  // This runs during static initialisation, so the arena is set up here before the drops are
  // allocated from it.
  plat::arenaInit();
  auto* drops = static_cast<PrecipitationDrop*>(plat::arenaCalloc(sizeof(PrecipitationDrop) * kDrops));
  for (int k = 0; k < kDrops; ++k) drops[k].depth = -1;
  return drops;
}
}  // namespace
PrecipitationDrop* const precipitation = allocateDrops();
WeatherNeighbours weatherNeighbours;

namespace {

int32_t rnd(int32_t n) { return n > 0 ? static_cast<int32_t>(vxRandom(static_cast<uint32_t>(n))) : 0; }

int32_t frameMs() { return weatherNeighbours.frameMilliseconds ? weatherNeighbours.frameMilliseconds() : 0; }

void screen(int32_t* w, int32_t* h) {
  *w = 640, *h = 480;
  if (weatherNeighbours.screenSize) weatherNeighbours.screenSize(w, h);
}

bool precipitating(int32_t kind) { return kind == 2 || kind == 3; }

int32_t sizeOf(int32_t kind) { return kind == 2 ? 10 + rnd(6) : 4 + rnd(3); }
int32_t fallOf(int32_t kind) { return kind == 2 ? 4 + rnd(4) : 7 + rnd(6); }
int32_t countdownOf(int32_t kind) { return kind == 2 ? 30 + rnd(5) : 5 + rnd(5); }

int32_t newDelay() { return -(rnd(200) * 100 + 1000); }

void visibility(int32_t kind, int32_t fade, int32_t intensity) {
  if (weatherNeighbours.setVisibilityRange) weatherNeighbours.setVisibilityRange(kind, fade, intensity);
}

}  // namespace

int32_t vxVisibilityPercent(int32_t kind, int32_t fade, int32_t intensity) {
  if (!precipitating(kind)) return 100;
  static constexpr int32_t kTarget[3] = {85, 75, 60};
  const int32_t target = kTarget[std::clamp(intensity, 1, 3) - 1];
  const int32_t t = std::clamp(fade, 0, kWeatherFade);
  // Intensity 2 at half the fade: 100 - 25 * 10000 / 20000 gives 88, as the 12.5 is cut to 12.
  return 100 - (100 - target) * t / kWeatherFade;
}

// Runs from b at t = 0 to a at t = 20000: a 10, b 30 and t 5000 give 25. t is not clamped.
int32_t vxWeatherFade(int32_t a, int32_t b, int32_t t) { return b - t * (b - a) / kWeatherFade; }

void vxResetWeather() {
  weatherState = WeatherState{};
  for (int k = 0; k < kDrops; ++k) precipitation[k].depth = -1;
}

void vxWeatherRandom(PrecipitationDrop* d) {
  switch (d->driftMode) {
    case 0: d->drift = d->driftBase + rnd(d->driftRange); break;
    case 1: d->drift = -(d->driftBase + rnd(d->driftRange)); break;
    case 2:
      d->drift = d->driftBase + rnd(d->driftRange);
      if (rnd(2) & 1) d->drift = -d->drift;
      break;
    default: break;
  }
  if (d->drift == 0) d->drift = 1;  // never divides by zero
}

void vxSpawnPrecipitation(int32_t kind, int32_t intensity) {
  const int32_t level = std::clamp(intensity, 1, 3);
  // Levels 1, 2 and 3 give 10, 16 and 32 drops a side, so 100, 256 and 1024 in all, the last
  // filling kDrops exactly.
  const int32_t n = 32 / (4 - level);
  weatherState.dropCount = n * n;
  int32_t w, h;
  screen(&w, &h);
  const int32_t cw = w / (180 - 45 * level), ch = h / (132 - 33 * level);
  const int32_t zoom = weatherNeighbours.cameraZoom ? weatherNeighbours.cameraZoom() : 6;
  // Rain takes one direction for the whole field; in mode 2 each snow drop draws its own side.
  const int32_t mode = kind == 2 ? rnd(2) : 2;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      PrecipitationDrop& d = precipitation[n * i + j];
      d = PrecipitationDrop{};
      const int32_t x = (j * cw * zoom + rnd(cw * zoom)) % (w + 50);
      const int32_t y = (rnd(ch * zoom) + i * ch * zoom) % (h + 50);
      d.x = x << 16, d.y = y << 16;
      d.depth = -1;
      d.delay = int16_t(newDelay());
      d.sprite = (kind == 2 ? kRainSprite : kSnowSprite) << 20;
      d.size = sizeOf(kind);
      d.driftMode = mode;
      d.driftBase = kind == 2 ? 30 + rnd(10) : 10 + rnd(10);
      d.driftRange = kind == 2 ? 5 + rnd(5) : 20 + rnd(20);
      vxWeatherRandom(&d);
      d.fall = fallOf(kind);
      d.countdown = countdownOf(kind);
    }
}

void vxMovePrecipitation(int32_t kind) {
  int32_t sw, sh;
  screen(&sw, &sh);
  const int32_t W = sw + 100, H = sh + 100, ms = frameMs();
  int32_t d1 = 0, d3 = 0;
  if (weatherNeighbours.cameraTurn) weatherNeighbours.cameraTurn(&d1, &d3);
  const int32_t sx = -(d3 >> 7), sy = d1 >> 5;
  for (int32_t k = 0; k < weatherState.dropCount && k < kDrops; ++k) {
    PrecipitationDrop& d = precipitation[k];
    if (d.countdown <= 0) {
      d.countdown = countdownOf(kind);
      vxWeatherRandom(&d);
    }
    int32_t x = (d.x >> 16) + ms / d.drift + sx;
    d.countdown -= 1;
    if (x < -50) x += sw + 100;
    if (x >= W) {
      x %= W;
      // d.y is changed before y is read from it below, so the shift takes effect in this frame.
      d.y += rnd(sh / 10) << 16;
      vxWeatherRandom(&d);
      d.size = sizeOf(kind);
    }
    d.x = x << 16;
    int32_t y = (d.y >> 16) + ms / std::max(d.fall, 1) + sy;
    if (y < -50) y += sh + 100;
    if (y >= H) {
      y %= H;
      d.x += rnd(sw / 10) << 16;
      d.fall = fallOf(kind);
      d.size = sizeOf(kind);
    }
    d.y = y << 16;
    if (d.delay < 0) {
      d.delay = int16_t(d.delay + ms);
      // The toggle shows a freshly spawned drop and hides a drawn one during a fade-out. At 0 or
      // above the delay rests, so this happens once per delay.
      if (d.delay >= 0) d.depth = d.depth == -1 ? 500 : -1;
    }
  }
}

void vxUpdateWeather() {
  const int32_t ms = frameMs();
  int32_t kind = 0, intensity = 1;
  if (weatherNeighbours.currentWeather) weatherNeighbours.currentWeather(&kind, &intensity);
  WeatherState& s = weatherState;
  // Counted down before any restart below, so a new fade keeps its full 20000 ms for this frame.
  if (s.fadeTimer > 0) s.fadeTimer = std::max(0, s.fadeTimer - ms);
  if (kind != s.kind) {
    if (s.changeTimer == 0) {
      if (s.dropCount > 0) {
        s.fadeTimer = s.changeTimer = kWeatherFade;
        for (int32_t k = 0; k < s.dropCount && k < kDrops; ++k) precipitation[k].delay = int16_t(newDelay());
      } else {
        // With no drops to fade out, the switch comes at the next frame that takes at least 1 ms.
        s.changeTimer = 1;
      }
    } else {
      s.changeTimer -= ms;
      if (s.changeTimer <= 0) {
        s.changeTimer = 0;
        if (precipitating(kind)) {
          vxSpawnPrecipitation(kind, intensity);
        } else {
          for (int k = 0; k < kDrops; ++k) precipitation[k].depth = -1;
          s.dropCount = 0;
        }
        s.fadeTimer = kWeatherFade;
        s.kind = kind;
        s.intensity = intensity;
      }
    }
  }
  // With changeTimer at 0 the fade passed on grows from 0 to 20000 as fadeTimer falls; while the
  // old kind leaves, fadeTimer itself is passed and shrinks toward 0.
  if (s.changeTimer == 0) {
    if (precipitating(kind)) vxMovePrecipitation(kind);
    visibility(kind, kWeatherFade - s.fadeTimer, intensity);
  } else {
    if (precipitating(s.kind)) vxMovePrecipitation(s.kind);
    visibility(s.kind, s.fadeTimer, s.intensity);
  }
}
