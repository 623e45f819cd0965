/*
 * Makes a wind that wanders at random around a base vector and publishes the layers of the weather
 * record in force. InitWeather must run first, because it sets the box of each layer and draws its
 * key points. UpdateWeather then moves a point along a spline through those keys, and each key
 * passed is replaced by a new random one from the same box. Only the current record advances; the
 * others stay where they were until their time comes.
 */
#include "Weather.h"

#include <cstring>

#include "ai/core/ProfileRandom.h"
#include "ai/world/VectorDisplay.h"

namespace {

constexpr int kDefaultWindRecord = 6;
constexpr int kPhaseSpan = 4096;
constexpr int kDefaultSpread = 16;

bool givesWind(int kind) { return kind >= 1 && kind <= 5; }

void randomPoint(const TWindLayer& layer, int32_t point[3]) {
  for (int k = 0; k < 3; ++k) point[k] = RandomIntRange(layer.BoxMin[k], layer.BoxMax[k]);
}

// The default wind as a map vector from the sine tables: the product is
// negated before the arithmetic shift, which rounds towards minus infinity.
void defaultWindVector(int32_t& wx, int32_t& wy) {
  const TWeatherRecord& r = _Weather.Record[kDefaultWindRecord];
  const int32_t d = r.ValueB, f = r.ValueA;
  // Turns degrees into a 16-bit angle whose upper 11 bits index the tables: 90 gives 16384 and
  // index 512. The cast to uint16_t wraps angles outside one turn, so 450 also gives 512.
  const int32_t angle16 = static_cast<int32_t>(static_cast<int64_t>(d) * 65536 / 360);
  const int i = static_cast<uint16_t>(angle16) >> 5;
  wx = static_cast<int32_t>(-(static_cast<int64_t>(f) * _mg.SinTab[i]) >> 15);
  wy = static_cast<int32_t>(-(static_cast<int64_t>(f) * _mg.CosTab[i]) >> 15);
}

// Catmull-Rom curve through p1 and p2, with p0 and p3 shaping the bend. Phase 0 gives the weights
// 0, 1, 0, 0, exactly the key at the cursor; Phase 2048 gives -0.0625, 0.5625, 0.5625, -0.0625, so
// the result can leave the box slightly.
void evaluateSpline(TWindLayer& layer) {
  const float t = static_cast<float>(layer.Phase) / 4096.0f;
  const float t2 = t * t, t3 = t2 * t;
  const float wa = (-t + 2.0f * t2 - t3) / 2.0f;
  const float wb = (3.0f * t3 - 5.0f * t2 + 2.0f) / 2.0f;
  const float wc = (t + 4.0f * t2 - 3.0f * t3) / 2.0f;
  const float wd = (t3 - t2) / 2.0f;
  const int c = layer.KeyCursor & 3;
  const int32_t* p0 = layer.KeyPoint[(c + 3) & 3];
  const int32_t* p1 = layer.KeyPoint[c];
  const int32_t* p2 = layer.KeyPoint[(c + 1) & 3];
  const int32_t* p3 = layer.KeyPoint[(c + 2) & 3];
  for (int k = 0; k < 3; ++k) {
    const float v = static_cast<float>(p3[k]) * wd + static_cast<float>(p2[k]) * wc +
                    static_cast<float>(p1[k]) * wb + static_cast<float>(p0[k]) * wa;
    layer.Current[k] = static_cast<int32_t>(v);
  }
}

void advanceLayer(TWindLayer& layer, int32_t step) {
  layer.Phase += step;
  while (layer.Phase >= kPhaseSpan) {
    layer.Phase -= kPhaseSpan;
    layer.KeyCursor = (layer.KeyCursor + 1) & 3;
    // Redraws the key just left behind, now p0 of the new segment. Its end points p1 and p2 stay,
    // so the wind does not jump.
    randomPoint(layer, layer.KeyPoint[(layer.KeyCursor + 3) & 3]);
  }
}

int currentRecord(uint32_t time) {
  for (int r = 0; r < MAXWEATHER; ++r) {
    const TWeatherRecord& w = _Weather.Record[r];
    if (w.Start <= time && time <= w.End) return r;
  }
  return kDefaultWindRecord;
}

void drawWind(const TWindLayer& layer) {
  if (!AIDisplay()->Initialised) return;
  _vdColor = 2;
  DrawArrow16(100, 100, 100 + layer.Current[0], 100 + layer.Current[1], 5);
}

}  // namespace

void InitWindLayer(TWindLayer* layer, const int vector[3], int spread) {
  const int spreads[3] = {spread, spread, spread / 4};
  for (int k = 0; k < 3; ++k) {
    layer->BoxMin[k] = vector[k] - spreads[k];
    layer->BoxMax[k] = vector[k] + spreads[k];
  }
  for (auto& point : layer->KeyPoint) randomPoint(*layer, point);
  layer->KeyCursor = 0;
  layer->Phase = RandomIntMod(kPhaseSpan);
}

void InitWeather() {
  int32_t wx = 0, wy = 0;
  defaultWindVector(wx, wy);
  // A period of another kind before any windy one keeps this calm start.
  int v[3] = {0, 0, 0};
  int s = 0;
  for (int r = 0; r < MAXWEATHER; ++r) {
    TWeatherRecord& rec = _Weather.Record[r];
    // Here ValueB is the angle of the default wind, so it must not be read as a percentage as in
    // the branch below.
    if (r == kDefaultWindRecord && rec.Kind == 1) {
      v[0] = wx, v[1] = wy, v[2] = 0;
      s = kDefaultSpread;
    } else if (givesWind(rec.Kind)) {
      const int m = rec.ValueB;
      v[0] = static_cast<int>(static_cast<int64_t>(m) * wx / 100);
      v[1] = static_cast<int>(static_cast<int64_t>(m) * wy / 100);
      v[2] = 0;
      s = static_cast<int>(static_cast<int64_t>(m) * kDefaultSpread / 100);
    }
    for (auto& layer : rec.Layer) InitWindLayer(&layer, v, s);
  }
}

void UpdateWeather() {
  const int current = currentRecord(static_cast<uint32_t>(_Timing[TIM_MISSION_TIME]));
  _Weather.Current = current;
  TWeatherRecord& rec = _Weather.Record[current];
  for (auto& layer : rec.Layer) {
    evaluateSpline(layer);
    drawWind(layer);
    advanceLayer(layer, _Timing[TIM_STEP]);
  }
  std::memcpy(_Wind.Layer, rec.Layer, sizeof _Wind.Layer);
}
