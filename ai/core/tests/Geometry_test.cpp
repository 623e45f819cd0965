/*
 * Checks the integer and floating-point geometry, the random tables and the profiler. Geometry
 * results are compared with hand-worked values and with the standard math functions. The random
 * tests check both the sequence of draws and the exact contents of the shuffled tables, which
 * share one cursor. The profiler is first run on the real counter, with checks that hold for
 * whatever time passes, and then on a counter moved by hand, which makes exact totals possible.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "ai/core/Geometry.h"
#include "ai/core/ProfileRandom.h"
#include "platform/Platform.h"

namespace {

// A full turn is 65536 units, with 0 along negative y and 16384 along positive x. The half and
// three-quarter turns come out one unit short, as 32767 and 49151. The zero vector has angle 0 and
// length 0.
TEST(AngleAndDistance, AxesAndDiagonals) {
  struct Case {
    int32_t dx, dy;
    uint16_t angle;
    uint32_t length;
  } cases[] = {
      {0, 0, 0, 0},
      {0, -1, 0, 1},
      {1, 0, 16384, 1},
      {0, 1, 32767, 1},
      {-1, 0, 49151, 1},
      {0, -65536, 0, 65536},
      {65536, 0, 16384, 65536},
      {1, -1, 8192, 1},
      {65536, -65536, 8192, 92680},  // the length is truncated
  };
  for (const auto& c : cases) {
    // Both start with values no case expects, so an output left unwritten shows up, even for the
    // zero vector.
    uint16_t angle = 0xFFFF;
    uint32_t length = 0xFFFFFFFF;
    EXPECT_EQ(GetAngleAndDistance(c.dx, c.dy, &angle, &length), c.length) << c.dx << "," << c.dy;
    EXPECT_EQ(angle, c.angle) << c.dx << "," << c.dy;
    EXPECT_EQ(length, c.length);
  }
}

int angleError(uint16_t got, double expected) {
  // Takes the shorter way round the circle. For 65535 against 1 the sum is 163838, the remainder
  // 32766 and the difference -2, so the error is 2 and not 65534. Adding one and a half turns
  // keeps the argument of fmod positive, as its result takes the sign of that argument.
  double d = std::fmod(got - expected + 3 * 32768.0, 65536.0) - 32768.0;
  return static_cast<int>(std::fabs(d));
}

TEST(AngleAndDistance, RandomVectorsFollowAtan2AndHypot) {
  // The fixed seed gives the same vectors on each run, so a failure can be repeated.
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int32_t> coord(-(1 << 24), 1 << 24);
  for (int n = 0; n < 20000; ++n) {
    const int32_t dx = coord(rng), dy = coord(rng);
    if (!dx && !dy) continue;
    uint16_t angle;
    uint32_t length;
    GetAngleAndDistance(dx, dy, &angle, &length);
    // Passing dx first and the negated dy second puts zero along negative y and lets the angle
    // grow towards positive x, as in the tested function.
    double reference = std::atan2(static_cast<double>(dx), -static_cast<double>(dy)) * 65536.0 / (2 * M_PI);
    if (reference < 0) reference += 65536.0;
    ASSERT_LE(angleError(angle, reference), 3) << dx << "," << dy;
    const double h = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    // The allowed error grows with the length, and the extra 1 covers the truncation of short
    // vectors.
    ASSERT_NEAR(length, h, h * 3e-4 + 1) << dx << "," << dy;
  }
}

TEST(AngleAndDistance, ExtremeDifferencesDoNotOverflow) {
  uint16_t angle;
  uint32_t length;
  // The magnitude of INT32_MIN does not fit a signed 32-bit integer, but it does fit the unsigned
  // length.
  GetAngleAndDistance(INT32_MIN, 0, &angle, &length);
  EXPECT_EQ(angle, 49151);
  EXPECT_EQ(length, 2147483648u);
}

// Short vectors take a 32-bit division: scaled up past it, the same direction
// must give the same angle.
TEST(AngleAndDistance, ShortVectorsAgreeWithTheirScaledCopies) {
  const int32_t cases[][2] = {{1, 3},        {-7, 5},       {4095, -4096},  {(1 << 19) - 1, 1 << 19},
                              {-1, 1 << 20}, {300, -70000}, {-(1 << 18), -(1 << 18) - 1}, {123457, 524287}};
  for (const auto& c : cases)
    for (const int k : {2, 64, 1024}) {
      // The products are formed in 64 bits so that the check cannot itself overflow.
      if (std::abs(int64_t{c[0]}) * k > INT32_MAX || std::abs(int64_t{c[1]}) * k > INT32_MAX) continue;
      // Different starting values keep two unwritten results from passing as equal. The length
      // pointer may be null when only the angle is wanted.
      uint16_t a1 = 0, a2 = 1;
      GetAngleAndDistance(c[0], c[1], &a1, nullptr);
      GetAngleAndDistance(c[0] * k, c[1] * k, &a2, nullptr);
      EXPECT_EQ(a1, a2) << c[0] << "," << c[1] << " x" << k;
    }
}

TEST(LinearStep, GivesTheTruncatedQuotientOfEveryStep) {
  struct Case {
    int32_t start, delta;
    int n;
  } cases[] = {{0, 0, 1},       {5, 7, 3},          {-5, -7, 3},         {100, -65536, 13}, {0, INT32_MAX, 40},
               {0, INT32_MIN + 1, 40}, {1 << 20, -(1 << 24), 1000}, {-3, 2, 7}, {77, -1, 2},   {0, INT32_MIN, 40}, {9, INT32_MIN, 1}};
  for (const auto& c : cases) {
    // Each step must equal a fresh division, so no rounding error builds up. From 5 with delta 7
    // in 3 steps the values are 7, 9 and 12. Negative deltas round towards zero: from -5 with -7
    // they are -7, -9 and -12.
    TLinearStep step(c.start, c.delta, c.n);
    for (int i = 1; i <= c.n; ++i)
      ASSERT_EQ(step.Next(), c.start + static_cast<int32_t>(int64_t{c.delta} * i / c.n))
          << c.start << " " << c.delta << "/" << c.n << " step " << i;
  }
}

TEST(Lines, DistanceSideAndDegenerateLine) {
  TLine line{};
  EXPECT_EQ(InitLine(&line, 0, 0, 100, 0), 0);  // |dy|
  EXPECT_EQ(LineDistance(&line, 50, 30, 0), 30);
  EXPECT_EQ(LineDistance(&line, 50, -30, 1), 30);
  EXPECT_LT(LineSideDistance(&line, 50, -30), 0);  // (y1-y0)(x-x0)=0 >= (x1-x0)(y-y0)<0
  EXPECT_GT(LineSideDistance(&line, 50, 30), 0);

  TLine point{};
  EXPECT_EQ(InitLine(&point, 10, 10, 10, 10), 0);
  EXPECT_EQ(point.Valid, 0);
  // A line without length falls back to the distance from its point: offsets 3 and 4 give 5.
  EXPECT_EQ(LineDistance(&point, 13, 14, 0), 5);

  TLineF steep{};
  InitLineF(&steep, 0, 0, 1, 10);
  EXPECT_EQ(steep.Steep, 1);
  // The exact distance is 50 / sqrt(101), about 4.975, which is the same value as the expression
  // here.
  EXPECT_NEAR(LineDistanceF(&steep, -5, 0, 1), 5 * std::sqrt(1 / 1.01), 1e-4);
}

TEST(Lines, IntersectionsAndParallels) {
  TSegment a{0, 0, 10, 0}, b{5, -5, 5, 5};
  TVector p{};
  EXPECT_EQ(IntersectSegments(&a, &b, &p), 7);
  EXPECT_FLOAT_EQ(p.X, 5);
  EXPECT_FLOAT_EQ(p.Y, 0);

  TSegment shortB{5, 1, 5, 5};  // the crossing lies outside the second segment
  // The result was 7 for a crossing inside both segments. It loses the 2 when the crossing is
  // outside the second one, and parallel lines give 0.
  EXPECT_EQ(IntersectSegments(&a, &shortB, &p), 5);

  TSegment parallel{0, 2, 10, 2};
  EXPECT_EQ(IntersectSegments(&a, &parallel, &p), 0);
  EXPECT_FLOAT_EQ(p.X, 5);  // midpoint of a's end (10,0) and parallel's start (0,2)
  EXPECT_FLOAT_EQ(p.Y, 1);
}

TEST(Vectors, PerpendicularNormaliseAndAngle) {
  TVector v{3, 4};
  // Source and target are the same vector, so both components must be read before either is
  // written. Otherwise Y would become -4 and not 3.
  PerpVector(&v, &v);
  EXPECT_FLOAT_EQ(v.X, -4);
  EXPECT_FLOAT_EQ(v.Y, 3);
  NormalizeVector(&v);
  EXPECT_FLOAT_EQ(v.X, -0.8f);
  TVector zero{0, 0};
  // A zero vector has no direction and must stay zero and not be divided by its length.
  NormalizeVector(&zero);
  EXPECT_EQ(zero.X, 0);
  TVector x{1, 0}, y{0, 2};
  EXPECT_NEAR(AngleBetween(&x, &y), 16384, 1);
  EXPECT_EQ(AngleBetween(&x, &zero), 0);
  TSegment s{0, 0, 0, 10};
  TVector right{5, 5}, left{-5, 5};
  // Only checks that the two sides differ, not which of them counts as left.
  EXPECT_NE(IsLeftOfLine(&s, &right), IsLeftOfLine(&s, &left));
}

// ---------------------------------------------------------------- random tables

TEST(RandomTables, SameSeedSameSequenceAndCursorWrapsAfter1024Draws) {
  TRandomTables a{}, b{};
  InitRandomTables(&a, 77);
  InitRandomTables(&b, 77);
  // These draws move the cursor away from its start, so the full round of 1024 below has to wrap
  // in the middle.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(RandomInt(&a), RandomInt(&b));
  std::vector<int> first;
  for (int i = 0; i < 1024; ++i) first.push_back(RandomInt(&a));
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(RandomInt(&a), first[i]);
}

TEST(RandomTables, TablesHoldTheirShuffledContents) {
  TRandomTables r{};
  InitRandomTables(&r, 5);
  int sums[13] = {};
  int percent[100] = {};
  for (int i = 0; i < RANDOM_ENTRIES; ++i) {
    ASSERT_GE(r.Dice[i], 2);
    ASSERT_LE(r.Dice[i], 12);
    ++sums[r.Dice[i]];
    ++percent[r.Percent[i]];
    ASSERT_LT(r.TenThousandths[i], 10000);
    ASSERT_LE(r.Integer[i], 32768);
  }
  // 28 full cycles of the 36 dice pairs plus the first 16 pairs of a 29th.
  const int firstSixteen[13] = {0, 0, 1, 2, 3, 3, 3, 3, 1, 0, 0, 0, 0};
  const int ways[13] = {0, 0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1};
  // For the sum 7 this is 28 * 6 + 3 = 171. The order of the table is random, but these counts are
  // fixed for any seed.
  for (int s = 2; s <= 12; ++s) EXPECT_EQ(sums[s], 28 * ways[s] + firstSixteen[s]) << s;
  // 1024 entries are ten rounds of 100 plus 24, so the values 0 to 23 occur once more than the
  // others.
  for (int p = 0; p < 100; ++p) EXPECT_EQ(percent[p], p < 24 ? 11 : 10) << p;
}

TEST(RandomTables, DrawHelpers) {
  TRandomTables r{};
  InitRandomTables(&r, 9);
  const int cursor = r.Cursor;
  // A modulus of 0 gives 0 without a division but still uses up a draw, as the cursor shows.
  EXPECT_EQ(RandomIntMod(&r, 0), 0);
  EXPECT_EQ(r.Cursor, (cursor + 1) & 0x3FF);
  EXPECT_EQ(RandomIntRange(&r, 5, 5), 5);
  for (int i = 0; i < 2000; ++i) {
    // The bounds may come in either order. The lower one can be drawn and the upper one cannot, so
    // 10 and 3 give 3 to 9.
    const int v = RandomIntRange(&r, 10, 3);
    ASSERT_GE(v, 3);
    ASSERT_LE(v, 9);
    const int d = RandomByte(&r);
    ASSERT_TRUE(d >= 2 && d <= 12);
    ASSERT_LT(RandomByte2(&r), 100);
    ASSERT_LT(RandomShort(&r), 10000);
  }
  // One cursor for every table: a dice draw moves the integer sequence on.
  TRandomTables x{}, y{};
  InitRandomTables(&x, 3);
  InitRandomTables(&y, 3);
  RandomByte(&x);
  RandomInt(&y);
  EXPECT_EQ(RandomInt(&x), RandomInt(&y));
}

TEST(Profiler, FrameEndAccumulatesCycles) {
  TProfile p{};
  InitProfile(&p);
  EXPECT_EQ(p.LastFrameEnd, -1);
  EXPECT_EQ(p.ReportCountdown, 1024);
  ProfileFrameStart(&p);
  ProfileStart(&p, 3);
  ProfileStop(&p, 3);
  const int frame = ProfileFrameEnd(&p);
  EXPECT_GE(frame, 0);
  EXPECT_EQ(p.FrameSum, frame);
  EXPECT_EQ(p.CycleSum, 0);  // no earlier frame end
  EXPECT_GE(p.SlotTotal[3], 0);
  ProfileStart(&p, 25);  // outside the record: ignored

  // A game long enough to fill the sums: they wrap, nothing overflows.
  p.CycleSum = p.FrameSum = p.SlotTotal[3] = INT32_MAX;
  ProfileFrameStart(&p);
  // Moving the start back guarantees at least 1000 units of elapsed time. The real time between
  // the calls could round to 0, and the full sum would then not wrap.
  p.FrameStart -= 1000;
  p.LastFrameEnd = static_cast<int32_t>(p.FrameStart - 1000);
  ProfileStart(&p, 3);
  p.SlotStart[3] -= 1000;
  ProfileStop(&p, 3);
  ProfileFrameEnd(&p);
  EXPECT_LT(p.CycleSum, 0);
  EXPECT_LT(p.FrameSum, 0);
  EXPECT_LT(p.SlotTotal[3], 0);
}

// A counter the test moves by hand, in units the profiler sees (256 ticks).
int64_t g_fakeCounter = 0;
int g_counterReads = 0;
int64_t fakeCounter() {
  ++g_counterReads;
  // One step of the hand-moved counter is thus one profiler unit, and going from 10 to 13 adds 3
  // to a slot.
  return g_fakeCounter * 256;
}

TEST(Profiler, SwitchSharesOneReadingBetweenSlots) {
  plat::setCounterSource(fakeCounter);
  // The same readings through start/stop pairs and through switches: equal totals.
  TProfile pairs{}, switched{};
  InitProfile(&pairs);
  InitProfile(&switched);
  g_fakeCounter = 10;
  ProfileStart(&pairs, 7);
  ProfileStart(&switched, 7);
  g_fakeCounter = 13;
  ProfileStop(&pairs, 7);
  ProfileStart(&pairs, 1);
  g_counterReads = 0;
  // The reading 13 both stops slot 7, which gets 3, and starts slot 1, which gets 7 when it stops
  // at 20.
  ProfileSwitch(&switched, 7, 1);
  EXPECT_EQ(g_counterReads, 1);
  g_fakeCounter = 20;
  ProfileStop(&pairs, 1);
  ProfileSwitch(&switched, 1, -1);  // a slot outside the record: only the stop
  EXPECT_EQ(switched.SlotTotal[7], 3);
  EXPECT_EQ(switched.SlotTotal[1], 7);
  EXPECT_EQ(std::memcmp(pairs.SlotTotal, switched.SlotTotal, sizeof pairs.SlotTotal), 0);
  EXPECT_EQ(std::memcmp(pairs.SlotStart, switched.SlotStart, sizeof pairs.SlotStart), 0);
  g_fakeCounter = 25;
  ProfileSwitch(&switched, 20, 4);  // only the start
  EXPECT_EQ(switched.SlotStart[4], 25u);
  EXPECT_EQ(switched.SlotTotal[1], 7);
  g_counterReads = 0;
  ProfileSwitch(&switched, -1, PROFILE_SLOTS);  // nothing to do: no reading
  EXPECT_EQ(g_counterReads, 0);
  // The counter source outlasts this test, so it must not be left pointing at the hand-moved
  // counter.
  plat::setCounterSource(nullptr);
}

}  // namespace
