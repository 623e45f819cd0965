// Weather as the AI library keeps it over mission time: the shown kind fades
// out and in over 20 s, the visibility follows, and rain (2) or snow (3) is a
// field of up to 1024 screen-space drops that fall, drift, wrap at the edges
// and move with the camera's turns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/scape/Particles.h"

constexpr int kDrops = 1024;
constexpr int32_t kWeatherFade = 20000;
constexpr int32_t kRainSprite = 219;
constexpr int32_t kSnowSprite = 224;

// A drop: a record of a particle's size whose screen position, depth word,
// sprite position and size word stand where a Particle holds them, so that the
// render list and the sprite drawer take it for one. The other places carry
// the drop's own values (the delay stands at the particle's life).
struct PrecipitationDrop {
  int32_t drift;      // horizontal step = frame ms / drift
  int32_t fall;       // vertical step = frame ms / fall
  int32_t countdown;  // frames until the drift is drawn again
  int32_t x, y;       // 16.16 pixels
  int32_t depth;      // -1 not drawn, 500 drawn
  int32_t driftBase, driftRange, driftMode;
  int32_t sprite;     // 12.20 sprite position
  int32_t unusedRate;
  int32_t size;       // drawn size in the low half
  uint16_t unusedDrag;
  int16_t unusedGravity;
  int16_t delay;      // ms; negative: counting up to 0, then the depth toggles
  int16_t unused[9];
};
static_assert(sizeof(PrecipitationDrop) == sizeof(Particle));
static_assert(offsetof(PrecipitationDrop, x) == offsetof(Particle, screenX));
static_assert(offsetof(PrecipitationDrop, y) == offsetof(Particle, screenY));
static_assert(offsetof(PrecipitationDrop, depth) == offsetof(Particle, depth));
static_assert(offsetof(PrecipitationDrop, sprite) == offsetof(Particle, spritePosition));
static_assert(offsetof(PrecipitationDrop, size) == offsetof(Particle, sizeWord));
static_assert(offsetof(PrecipitationDrop, delay) == offsetof(Particle, life));

struct WeatherState {
  int32_t kind = 0, intensity = 1, changeTimer = 0, fadeTimer = 0, dropCount = 0;
};
extern WeatherState weatherState;
// The 1024 drops, in the record arena (the render list keeps their offsets).
extern PrecipitationDrop* const precipitation;

// What the weather reads and sets: the AI's current entry, the frame time,
// the screen, the camera zoom and turns, and the visibility of a kind after
// a fade (ms) at an intensity.
struct WeatherNeighbours {
  std::function<void(int32_t* kind, int32_t* intensity)> currentWeather;
  std::function<int32_t()> frameMilliseconds;
  std::function<void(int32_t* width, int32_t* height)> screenSize;
  std::function<int32_t()> cameraZoom;  // 6, 16 or 34
  std::function<void(int32_t* first, int32_t* third)> cameraTurn;  // previous - current
  std::function<void(int32_t kind, int32_t fade, int32_t intensity)> setVisibilityRange;
};
extern WeatherNeighbours weatherNeighbours;

// 100 for kinds other than 2 and 3; toward 85, 75 or 60 (intensity 1, 2, 3)
// as the fade goes from 0 to 20000 ms.
int32_t vxVisibilityPercent(int32_t kind, int32_t fade, int32_t intensity);

extern "C" {
void vxResetWeather();
void vxUpdateWeather();
void vxSpawnPrecipitation(int32_t kind, int32_t intensity);
void vxMovePrecipitation(int32_t kind);
void vxWeatherRandom(PrecipitationDrop* drop);
int32_t vxWeatherFade(int32_t a, int32_t b, int32_t t);
}
