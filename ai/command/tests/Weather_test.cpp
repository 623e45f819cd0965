/*
 * Checks how the weather records turn into wind. InitWeather gives each record's layers a box of
 * allowed wind values, centred on a vector made from force and direction, and UpdateWeather picks
 * the record for the mission time, moves each layer along a spline through four key points and
 * copies the result to _Wind. Tests fill records first, call InitWeather, then set the clock and
 * the step in _Timing before each update.
 */
#include "ai/command/Weather.h"

#include "CommandTestEnv.h"

namespace {

struct WeatherTest : CommandTest {
  static constexpr uint32_t kHour = 3600000;
  // Sets the period and values only. The layers keep their old contents until InitWeather runs.
  TWeatherRecord& rec(int r, int kind, uint32_t start, uint32_t end, int a, int b) {
    TWeatherRecord& w = _Weather.Record[r];
    w.Kind = kind, w.Start = start, w.End = end, w.ValueA = a, w.ValueB = b;
    return w;
  }
  // Record 6 is the default, used when none of the periods before it matches.
  void defaultWind(int force, int direction) { rec(6, 1, 0, 23 * kHour + 59 * 60000, force, direction); }
  // The box reaches equally far to both sides of the wind vector, so its middle gives the vector
  // back.
  static int centreX(const TWindLayer& l) { return (l.BoxMin[0] + l.BoxMax[0]) / 2; }
  static int centreY(const TWindLayer& l) { return (l.BoxMin[1] + l.BoxMax[1]) / 2; }
};

struct WindCase {
  int force, direction;
  int wx, wy;
};

TEST_F(WeatherTest, DefaultWindVectorComesFromTheSineTablesNegatedBeforeTheShift) {
  // Force 1 at 270 degrees: a product shifted first and negated after would give 0.
  const WindCase cases[] = {{1000, 90, 999, 0}, {1000, 0, 0, -1000}, {1, 270, -1, 0}, {0, 45, 0, 0}};
  for (const auto& c : cases) {
    defaultWind(c.force, c.direction);
    InitWeather();
    const TWindLayer& l = _Weather.Record[6].Layer[0];
    EXPECT_EQ(centreX(l), c.wx) << c.force << " at " << c.direction;
    EXPECT_EQ(centreY(l), c.wy) << c.force << " at " << c.direction;
    EXPECT_EQ(l.BoxMax[0] - l.BoxMin[0], 32);
    EXPECT_EQ(l.BoxMax[2] - l.BoxMin[2], 8);
  }
}

TEST_F(WeatherTest, PeriodsScaleTheDefaultWindAndOtherKindsKeepThePreviousOne) {
  defaultWind(1000, 90);
  rec(0, 0, 0, kHour, 0, 100);         // nothing before any windy period: calm
  rec(1, 2, kHour, 2 * kHour, 0, 50);  // rain at half the wind
  rec(2, 0, 0, 0, 0, 0);               // another kind keeps the rain's wind
  rec(3, 3, 0, 0, 0, 0);               // snow with value B 0: no wind at all
  InitWeather();
  for (const auto& l : _Weather.Record[0].Layer) {
    EXPECT_EQ(l.BoxMin[0], 0);
    EXPECT_EQ(l.BoxMax[0], 0);
  }
  const TWindLayer& rain = _Weather.Record[1].Layer[2];
  // Half of the default wind's 999 is 499 after rounding down. This layer's box reaches 8 to each
  // side, where layer 0 reaches 16.
  EXPECT_EQ(rain.BoxMin[0], 499 - 8);
  EXPECT_EQ(rain.BoxMax[0], 499 + 8);
  EXPECT_EQ(rain.BoxMin[2], -2);
  EXPECT_EQ(_Weather.Record[2].Layer[0].BoxMin[0], 491);
  for (const auto& l : _Weather.Record[3].Layer) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(l.BoxMin[k], 0);
      EXPECT_EQ(l.BoxMax[k], 0);
    }
    for (const auto& p : l.KeyPoint) EXPECT_EQ(p[0], 0);
  }
  // A calm period's wind stays zero while it runs.
  _Timing[TIM_MISSION_TIME] = 5 * kHour;
  rec(3, 3, 4 * kHour, 6 * kHour, 0, 0);
  // Five steps of 3000 pass at least three key points at 4096 each, so new points are drawn, and
  // from a box of size zero they are zero again.
  _Timing[TIM_STEP] = 3000;
  for (int t = 0; t < 5; ++t) UpdateWeather();
  EXPECT_EQ(_Weather.Current, 3);
  for (const auto& l : _Wind.Layer) EXPECT_EQ(l.Current[0], 0);
}

TEST_F(WeatherTest, CurrentRecordIsTheFirstMatchingPeriodElseTheDefault) {
  defaultWind(100, 0);
  rec(0, 2, 11 * kHour, 12 * kHour, 0, 50);
  rec(1, 3, 11 * kHour + 30 * 60000, 13 * kHour, 0, 50);
  InitWeather();
  struct Case {
    uint32_t time;
    // The end of a period still belongs to it: 12:00 exactly is record 0, one millisecond later
    // record 1. Where periods overlap, the lower record wins. At 23:59:30 the default is used
    // although its own end has passed.
    int current;
  } cases[] = {{11 * kHour, 0},     {11 * kHour + 45 * 60000, 0}, {12 * kHour, 0},
               {12 * kHour + 1, 1}, {13 * kHour + 1, 6},          {23 * kHour + 59 * 60000 + 30000, 6}};
  for (const auto& c : cases) {
    _Timing[TIM_MISSION_TIME] = static_cast<int32_t>(c.time);
    UpdateWeather();
    EXPECT_EQ(_Weather.Current, c.current) << c.time;
  }
}

TEST_F(WeatherTest, WindFollowsTheSplineThroughTheKeyPoints) {
  defaultWind(0, 0);
  InitWeather();
  TWindLayer& l = _Weather.Record[6].Layer[1];
  // Evenly spaced points make the spline a straight line, so the expected values are easy to work
  // out: from key 1 (100) to key 2 (200), phase 2048 of 4096 gives 150.
  const int xs[4] = {0, 100, 200, 300};
  for (int k = 0; k < 4; ++k) l.KeyPoint[k][0] = xs[k], l.KeyPoint[k][1] = -xs[k], l.KeyPoint[k][2] = 0;
  l.KeyCursor = 1;
  _Timing[TIM_MISSION_TIME] = static_cast<int32_t>(10 * kHour);
  struct Case {
    int phase, x;
  } cases[] = {{0, 100}, {2048, 150}, {1024, 125}};
  // A step of 0 keeps the phase at the value set in the loop.
  _Timing[TIM_STEP] = 0;
  for (const auto& c : cases) {
    l.Phase = c.phase;
    UpdateWeather();
    EXPECT_EQ(l.Current[0], c.x) << c.phase;
    EXPECT_EQ(l.Current[1], -c.x) << c.phase;
    EXPECT_EQ(_Wind.Layer[1].Current[0], c.x);
  }
}

TEST_F(WeatherTest, LongTickReplacesEveryPassedKeyPoint) {
  defaultWind(1000, 90);
  InitWeather();
  TWindLayer& l = _Weather.Record[6].Layer[0];
  for (auto& p : l.KeyPoint) p[0] = p[1] = p[2] = 77777;  // outside the box
  l.KeyCursor = 3;
  l.Phase = 100;
  _Timing[TIM_MISSION_TIME] = static_cast<int32_t>(10 * kHour);
  _Timing[TIM_STEP] = 2 * 4096 + 10;
  UpdateWeather();
  // 100 + 8202 is 8302, which is two spans of 4096 and 110 left over. The cursor moves twice, from
  // 3 to 0 and on to 1.
  EXPECT_EQ(l.KeyCursor, 1);
  EXPECT_EQ(l.Phase, 110);
  // Keys 3 and 0 were passed and lie in the box now; 1 and 2 are untouched.
  for (int k : {3, 0}) EXPECT_LE(l.KeyPoint[k][0], l.BoxMax[0]) << k;
  for (int k : {1, 2}) EXPECT_EQ(l.KeyPoint[k][0], 77777) << k;
  EXPECT_EQ(_Wind.Layer[0].KeyCursor, 1);
}

}  // namespace
