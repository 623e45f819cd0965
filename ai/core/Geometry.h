// 2-D geometry of the AI: 16-bit angles (65536 to a turn, 0 towards
// decreasing y, 16384 towards increasing x) and single-precision line helpers.
#pragma once

#include <cstdint>

constexpr float ANGLE_UNITS_PER_RADIAN = 10430.378f;

struct TLineF {
  float Slope, Normaliser;
  float X0, Y0, X1, Y1;
  int32_t Steep;
};

struct TLine {
  float Slope, Normaliser;
  float X0, Y0, X1, Y1;
  int32_t Steep;
  int32_t Valid;
  int32_t MinX, MinY, MaxX, MaxY;
};

struct TSegment {
  float X0, Y0, X1, Y1;
};

struct TVector {
  float X, Y;
};

void InitAngleTable();
// Angle and length of (dx, dy); returns the length. One division, one lookup.
uint32_t GetAngleAndDistance(int32_t dx, int32_t dy, uint16_t* angle, uint32_t* length);

// start + trunc(delta × i / n) for i = 1, 2, ... in turn, with no division a
// step: the same values as the 64-bit division, for n >= 1.
struct TLinearStep {
  int64_t Quotient = 0, Remainder = 0, StepQuotient = 0, StepRemainder = 0, Divisor = 1;
  int32_t Start = 0;
  bool Negative = false;
  TLinearStep(int32_t start, int32_t delta, int n) : Divisor(n), Start(start), Negative(delta < 0) {
    const int64_t a = Negative ? -int64_t{delta} : int64_t{delta};
    if (n > 0) {  // |delta| fits 32 unsigned bits: the short division gives the same
      StepQuotient = static_cast<uint32_t>(a) / static_cast<uint32_t>(n);
      StepRemainder = static_cast<uint32_t>(a) % static_cast<uint32_t>(n);
    } else {
      StepQuotient = a / n, StepRemainder = a % n;
    }
  }
  int32_t Next() {
    Quotient += StepQuotient, Remainder += StepRemainder;
    if (Remainder >= Divisor) ++Quotient, Remainder -= Divisor;
    return Start + static_cast<int32_t>(Negative ? -Quotient : Quotient);
  }
};

void InitLineF(TLineF* line, float x0, float y0, float x1, float y1);
float LineDistanceF(const TLineF* line, float x, float y, int absolute);
int InitLine(TLine* line, int x0, int y0, int x1, int y1);
int LineDistance(const TLine* line, int x, int y, int absolute);
float LineSideDistance(const TLine* line, int x, int y);
void PerpVector(const TVector* src, TVector* dst);
void NormalizeVector(TVector* v);
// Inline: the sight and collision tests call it for every corner they try.
inline int IsLeftOfLine(const TSegment* s, const TVector* p) {
  return (s->Y1 - s->Y0) * (p->X - s->X0) >= (s->X1 - s->X0) * (p->Y - s->Y0) ? 1 : 0;
}
// Bit 2: the lines cross; bit 0: the point lies on s1; bit 1: on s2. 0 when parallel.
int IntersectSegments(const TSegment* s1, const TSegment* s2, TVector* out);
int AngleBetween(const TVector* first, const TVector* second);
float SegmentSideDistance(const TSegment* segment, int x, int y);
void RotationMatrix(float out[3][4], float a, float b, float c);
