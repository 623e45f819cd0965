// Weather: the change from clear to rain and back, the visibility fade, the
// drop count by intensity and the drift with the camera's turns.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/AIRecordAccess.h"
#include "engine/scape/Weather.h"

namespace {

// Drives the weather with one simulated second per update unless a test changes ms. The neighbour
// functions capture this fixture, so TearDown has to replace them before it is destroyed; the
// fixed seed makes the random values repeat from run to run.
class WeatherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxSeedRandom(1);
    vxResetWeather();
    weatherNeighbours = WeatherNeighbours{};
    weatherNeighbours.currentWeather = [this](int32_t* k, int32_t* i) { *k = kind, *i = intensity; };
    weatherNeighbours.frameMilliseconds = [this] { return ms; };
    weatherNeighbours.cameraTurn = [this](int32_t* first, int32_t* third) { *first = turn1, *third = turn3; };
    weatherNeighbours.setVisibilityRange = [this](int32_t k, int32_t fade, int32_t i) {
      // Keeps the percentage worked out from the arguments, one entry per call, so a test can
      // follow the fade step by step.
      seen.push_back(vxVisibilityPercent(k, fade, i));
    };
  }
  void TearDown() override { weatherNeighbours = WeatherNeighbours{}; }
  int drawn() const {
    int n = 0;
    for (int k = 0; k < weatherState.dropCount; ++k) n += precipitation[k].depth == 500;
    return n;
  }
  int32_t kind = 0, intensity = 1, ms = 1000, turn1 = 0, turn3 = 0;
  std::vector<int32_t> seen;
};

TEST_F(WeatherTest, ClearToHeavyRainSwitchesOnTheSecondFrameAndFadesIn) {
  kind = 2, intensity = 3;
  vxUpdateWeather();
  // The first update in new weather only starts the timer; the switch and the spawn come with the
  // second.
  EXPECT_EQ(weatherState.changeTimer, 1);
  EXPECT_EQ(weatherState.dropCount, 0);
  vxUpdateWeather();
  ASSERT_EQ(weatherState.dropCount, kDrops);
  EXPECT_EQ(weatherState.kind, 2);
  for (int k = 0; k < kDrops; ++k) ASSERT_EQ(precipitation[k].sprite >> 20, kRainSprite);
  // Cleared so that entry t - 1 belongs to second t of the fade: 98 after one second, 60 after
  // twenty.
  seen.clear();
  for (int t = 1; t <= 20; ++t) vxUpdateWeather();
  ASSERT_EQ(seen.size(), 20u);
  for (int t = 1; t <= 20; ++t) EXPECT_EQ(seen[size_t(t - 1)], 100 - 40 * t / 20) << t;
  EXPECT_GT(drawn(), 900) << "nearly every delay (1.0 .. 20.9 s) has run out";
}

TEST_F(WeatherTest, BackToClearDropsVanishOneByOneAndNoneAfterTwentySeconds) {
  kind = 2, intensity = 3;
  // Two updates make the switch and 23 seconds follow, longer than the longest delay of 20.9 s.
  for (int t = 0; t < 25; ++t) vxUpdateWeather();
  const int before = drawn();
  kind = 0;
  std::vector<int> counts;
  for (int t = 0; t < 21; ++t) {
    vxUpdateWeather();
    counts.push_back(drawn());
  }
  EXPECT_GT(before, 900);
  EXPECT_LT(counts[10], before) << "some have gone after 10 s";
  EXPECT_GT(counts[10], 0) << "but not all at once";
  EXPECT_EQ(counts.back(), 0);
  EXPECT_EQ(weatherState.dropCount, 0);
  EXPECT_EQ(weatherState.kind, 0);
  EXPECT_EQ(seen.back(), 100);
}

TEST_F(WeatherTest, IntensityIsClampedAndSetsTheDropCount) {
  struct Case {
    // Intensity 0 counts as 1, and 5 counts as 3.
    int32_t intensity, drops;
  } cases[] = {{0, 100}, {1, 100}, {2, 256}, {3, 1024}, {5, 1024}};
  for (const Case& c : cases) {
    vxSpawnPrecipitation(3, c.intensity);
    EXPECT_EQ(weatherState.dropCount, c.drops) << c.intensity;
  }
}

TEST_F(WeatherTest, DropsMoveSidewaysOnlyWhenTheThirdAngleRises) {
  vxSpawnPrecipitation(3, 3);
  ms = 0;  // no fall or drift of their own
  struct Case {
    int32_t turn3, dx;
  } cases[] = {{127, 0}, {-127, 1}, {-256, 2}};
  // The expected shifts fit a division by 128 rounded down: 127 gives 0, -127 gives -1 and so one
  // pixel, -256 gives two. Drops keep their new places, so the start positions are read again for
  // each case.
  for (const Case& c : cases) {
    std::vector<int32_t> before;
    for (int k = 0; k < kDrops; ++k) before.push_back(precipitation[k].x >> 16);
    turn3 = c.turn3;
    vxMovePrecipitation(3);
    int moved = 0;
    for (int k = 0; k < kDrops; ++k) {
      // Columns wrap at 740: a drop at 739 that moves by 2 ends at 1.
      const int32_t expect = before[size_t(k)] + c.dx >= 740 ? (before[size_t(k)] + c.dx) % 740 : before[size_t(k)] + c.dx;
      moved += (precipitation[k].x >> 16) == expect;
    }
    EXPECT_EQ(moved, kDrops) << c.turn3;
  }
}

TEST_F(WeatherTest, OtherKindsAreClearWeather) {
  for (int32_t k : {1, 4, 9}) EXPECT_EQ(vxVisibilityPercent(k, 20000, 3), 100) << k;
  EXPECT_EQ(vxVisibilityPercent(3, 20000, 1), 85);
  EXPECT_EQ(vxVisibilityPercent(3, 10000, 2), 88);
}

}  // namespace
