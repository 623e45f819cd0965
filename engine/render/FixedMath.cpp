/*
 * Answers sine, cosine and square root from two tables and builds rotation and translation
 * matrices in wrapping 16.16 arithmetic. vxInitTrigTables must succeed before sines, cosines,
 * roots of positive numbers or rotation matrices are asked for, since the lookups do not test the
 * table pointers. Angles go through vxMatrixFromAngles into a matrix, which the Pre and Post
 * functions multiply onto an existing one. vxFixAtan2 leads back from a vector to an angle and
 * needs no table.
 */
#include "FixedMath.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/MemoryBanks.h"

int32_t* vxSineTable = nullptr;
int32_t* vxSqrtTable = nullptr;

namespace {

// The table constants as the engine has always used them: 2*pi rounded to ten
// digits and an exact 1/8192. Built in extended precision; the three-quarter
// entry therefore ends at -65535, not -65536.
constexpr long double kTwoPi = 6.283185308L;
constexpr long double kOneOver8192 = 0.0001220703125L;
constexpr long double kAngleUnitsPerRadian = 20860.7567L;

void fillSineTable(int32_t* table) {
  for (int i = 0; i < kSineEntries; ++i) {
    long double value = 65536.0L * sinl(kTwoPi * static_cast<long double>(i) * kOneOver8192);
    table[i] = static_cast<int32_t>(value);  // truncates toward zero
  }
}

// Entry i is 2^19 * sqrt(i); vxFixSqrt shifts the spare bits away to suit each range of its
// argument.
void fillSqrtTable(int32_t* table) {
  for (int i = 0; i < kSqrtEntries; ++i)
    table[i] = static_cast<int32_t>(524288.0L * sqrtl(static_cast<long double>(i)));
}

// Magnitude of an angle without overflow for INT32_MIN.
uint32_t angleMagnitude(Angle a) {
  return a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
}

// The mask folds the magnitude into one turn and the shift keeps the index within 0..8191: 0x28000
// becomes 0x8000, then entry 2048.
Fixed sineEntry(uint32_t magnitude) { return vxSineTable[(magnitude & 0x1FFFF) >> 4]; }


}  // namespace

int vxInitTrigTables() {
  // A second start-up rebuilds the tables instead of leaking the first ones.
  vxFreeTrigTables();
  vxFree(vxSqrtTable);
  vxSqrtTable = nullptr;
  vxSineTable = static_cast<int32_t*>(vxAlloc(kSineEntries * sizeof(int32_t), ID_SINTAB));
  if (!vxSineTable) return 1;
  fillSineTable(vxSineTable);
  vxSqrtTable = static_cast<int32_t*>(vxAlloc(kSqrtEntries * sizeof(int32_t), ID_SINTAB));
  if (!vxSqrtTable) return 1;
  fillSqrtTable(vxSqrtTable);
  return 0;
}

// Releases both tables and nulls both pointers, so vxInitTrigTables can call it before every
// build.
int vxFreeTrigTables() {
  vxFree(vxSineTable);
  vxSineTable = nullptr;
  vxFree(vxSqrtTable);
  vxSqrtTable = nullptr;
  return 0;
}

Fixed vxFixSin(Angle a) {
  if (a >= 0) return sineEntry(static_cast<uint32_t>(a));
  return static_cast<Fixed>(0u - static_cast<uint32_t>(sineEntry(angleMagnitude(a))));
}

// Uses cos(a) = -sin(a - quarter turn). The subtraction may wrap in 32 bits without harm, because
// 2^32 is a whole number of turns.
Fixed vxFixCos(Angle a) {
  Angle shifted = static_cast<Angle>(static_cast<uint32_t>(a) - kAngleQuarter);
  return static_cast<Fixed>(0u - static_cast<uint32_t>(vxFixSin(shifted)));
}

// Each range picks the shift that brings v down to an index of at most 255, then scales the entry
// to 256 * sqrt(v), which is the 16.16 root. For 4.0, v is 0x40000, the index is 4 and 1048576 >>
// 3 gives 0x20000, or 2.0. The dropped low bits are lost: 0x1FFFF gives the same root as 0x10000.
Fixed vxFixSqrt(Fixed v) {
  if (v <= 0) return 0;
  if (v <= 0xFF) return vxSqrtTable[v] >> 11;
  if (v <= 0xFFFF) return vxSqrtTable[v >> 8] >> 7;
  if (v <= 0xFFFFFF) return vxSqrtTable[v >> 16] >> 3;
  if (v <= 0x3FFFFFFF) return vxSqrtTable[v >> 22];
  return vxSqrtTable[v >> 24] * 2;
}

void vxMatrixIdentity(FixMatrix* m) {
  for (Fixed& e : m->m) e = 0;
  m->m[0] = m->m[5] = m->m[10] = m->m[15] = kFixOne;
}

void vxMatrixCopy(FixMatrix* dst, const FixMatrix* src) { *dst = *src; }

void vxMatrixMul(FixMatrix* out, const FixMatrix* a, const FixMatrix* b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      Fixed sum = 0;
      for (int k = 0; k < 4; ++k) sum = vxFixAdd(sum, vxFixMul(a->m[i * 4 + k], b->m[k * 4 + j]));
      out->m[i * 4 + j] = sum;
    }
}

// With only az set, e[1] is sin(az) and e[4] its negative, so a positive az turns +y toward +x.
// Code that combines these angles with vxFixAtan2 has to allow for that direction.
void vxMatrixFromAngles(FixMatrix* m, Angle ax, Angle ay, Angle az) {
  const Fixed sx = vxFixSin(ax), cx = vxFixCos(ax);
  const Fixed sy = vxFixSin(ay), cy = vxFixCos(ay);
  const Fixed sz = vxFixSin(az), cz = vxFixCos(az);
  auto neg = [](Fixed v) { return static_cast<Fixed>(0u - static_cast<uint32_t>(v)); };
  auto sub = [](Fixed a, Fixed b) { return static_cast<Fixed>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); };
  Fixed* e = m->m;
  e[0] = vxFixMul(cy, cz);
  e[1] = vxFixAdd(vxFixMul(vxFixMul(sx, sy), cz), vxFixMul(cx, sz));
  e[2] = sub(vxFixMul(sx, sz), vxFixMul(vxFixMul(cx, sy), cz));
  e[4] = vxFixMul(neg(cy), sz);
  e[5] = sub(vxFixMul(cx, cz), vxFixMul(vxFixMul(sx, sy), sz));
  e[6] = vxFixAdd(vxFixMul(vxFixMul(cx, sy), sz), vxFixMul(sx, cz));
  e[8] = sy;
  e[9] = vxFixMul(neg(sx), cy);
  e[10] = vxFixMul(cx, cy);
  e[3] = e[7] = e[11] = e[12] = e[13] = e[14] = 0;
  e[15] = kFixOne;
}

void vxMatrixRotatePost(FixMatrix* m, Angle ax, Angle ay, Angle az) {
  // The product needs its own matrix, because vxMatrixMul still reads its inputs while it writes
  // the output.
  FixMatrix r, product;
  vxMatrixFromAngles(&r, ax, ay, az);
  vxMatrixMul(&product, m, &r);
  *m = product;
}

void vxMatrixRotatePre(FixMatrix* m, Angle ax, Angle ay, Angle az) {
  FixMatrix r, product;
  vxMatrixFromAngles(&r, ax, ay, az);
  vxMatrixMul(&product, &r, m);
  *m = product;
}

void vxMatrixTranslation(FixMatrix* m, Fixed x, Fixed y, Fixed z) {
  vxMatrixIdentity(m);
  m->m[3] = x;
  m->m[7] = y;
  m->m[11] = z;
}

void vxMatrixTranslatePost(FixMatrix* m, Fixed x, Fixed y, Fixed z) {
  FixMatrix t, product;
  vxMatrixTranslation(&t, x, y, z);
  vxMatrixMul(&product, m, &t);
  *m = product;
}

void vxMatrixTranslatePre(FixMatrix* m, Fixed x, Fixed y, Fixed z) {
  FixMatrix t, product;
  vxMatrixTranslation(&t, x, y, z);
  vxMatrixMul(&product, &t, m);
  *m = product;
}

Angle vxFixAtan2(Fixed x, Fixed y) {
  // The quotients are taken in 64 bits: INT32_MIN / -1 must not trap.
  const int64_t wideX = x, wideY = y;
  // A ratio beyond 0x4000 lies less than two angle units from the x axis, so it snaps to that
  // axis. The vector (0, 0) also ends here and gives 0.
  if (y == 0 || std::abs(wideX / wideY) > 0x4000) return x < 0 ? kAngleHalf : 0;
  if (x == 0) return y > 0 ? kAngleQuarter : 0x18000;
  const int64_t q = (wideX * 65536) / wideY;
  const long double theta = -atanl(static_cast<long double>(q) / 65536.0L);
  // The cast truncates toward zero, so results can be a unit off: for x = y = 1.0, t is -16383 and
  // the angle 16385, not 16384.
  const int32_t t = static_cast<int32_t>(theta * kAngleUnitsPerRadian);
  return t + kAngleQuarter + (y < 0 ? kAngleHalf : 0);
}

void vxVectorAngles(const FixVector* v, Angle* pitch, Angle* second, Angle* heading) {
  // The swapped arguments measure the heading from +y toward +x. Turning by -h then brings the
  // horizontal part onto +y, so w.y holds its length and w.z the height, and the pitch is the
  // angle between them.
  const Angle h = vxFixAtan2(v->y, v->x);
  *heading = h;
  FixMatrix turn;
  vxMatrixFromAngles(&turn, 0, 0, static_cast<Angle>(0u - static_cast<uint32_t>(h)));
  FixVector w;
  vxRotatePoint(&w, &turn, v);
  *second = kAngleHalf;
  *pitch = vxFixAtan2(w.y, w.z);
}
