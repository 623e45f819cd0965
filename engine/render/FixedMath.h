// 16.16 fixed-point numbers, the 0x20000-per-turn angle unit, the sine and
// square-root tables, and the 4x4 matrix and 3-vector operations the whole
// engine computes its geometry with.
#pragma once

#include <cstdint>

using Fixed = int32_t;  // 16.16, 0x10000 = 1.0
using Angle = int32_t;  // 0x20000 = one turn; only the low 17 bits of the magnitude count

constexpr Fixed kFixOne = 0x10000;
constexpr Angle kAngleQuarter = 0x8000;
constexpr Angle kAngleHalf = 0x10000;
constexpr Angle kAngleTurn = 0x20000;

constexpr int kSineEntries = 8192;   // entry i is the sine of angle i * 16
constexpr int kSqrtEntries = 256;

struct FixVector {
  Fixed x, y, z;
};
static_assert(sizeof(FixVector) == 12);

// Row-major: element r*4 + c. Rows 0..2 hold the rotation in columns 0..2 and
// the translation in column 3. Points are column vectors multiplied from the right.
struct FixMatrix {
  Fixed m[16];
  Fixed& operator[](int i) { return m[i]; }
  const Fixed& operator[](int i) const { return m[i]; }
};
static_assert(sizeof(FixMatrix) == 64);

// The fixed product: full 64-bit product shifted right arithmetically by 16,
// low 32 bits kept. Sums of products wrap in 32 bits (no wider accumulator).
constexpr Fixed vxFixMul(Fixed a, Fixed b) {
  return static_cast<Fixed>(static_cast<uint32_t>(static_cast<uint64_t>((static_cast<int64_t>(a) * b) >> 16)));
}
constexpr Fixed vxFixAdd(Fixed a, Fixed b) {
  return static_cast<Fixed>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The tables, built by vxInitTrigTables (null before).
extern int32_t* vxSineTable;
extern int32_t* vxSqrtTable;

int vxInitTrigTables();  // 0, or 1 when an allocation failed
int vxFreeTrigTables();  // frees the sine table; 0

Fixed vxFixSin(Angle a);
Fixed vxFixCos(Angle a);
Fixed vxFixSqrt(Fixed v);

void vxMatrixIdentity(FixMatrix* m);
void vxMatrixCopy(FixMatrix* dst, const FixMatrix* src);
void vxMatrixMul(FixMatrix* out, const FixMatrix* a, const FixMatrix* b);  // out must not alias a or b
// Inline: the pipeline calls these once per vertex and face.
inline void vxRotatePoint(FixVector* out, const FixMatrix* m, const FixVector* v) {
  const Fixed* e = m->m;
  const FixVector in = *v;
  FixVector r;
  r.x = vxFixAdd(vxFixAdd(vxFixMul(e[0], in.x), vxFixMul(e[1], in.y)), vxFixMul(e[2], in.z));
  r.y = vxFixAdd(vxFixAdd(vxFixMul(e[4], in.x), vxFixMul(e[5], in.y)), vxFixMul(e[6], in.z));
  r.z = vxFixAdd(vxFixAdd(vxFixMul(e[8], in.x), vxFixMul(e[9], in.y)), vxFixMul(e[10], in.z));
  *out = r;
}
inline void vxTransformPoint(FixVector* out, const FixMatrix* m, const FixVector* v) {
  FixVector r;
  vxRotatePoint(&r, m, v);
  r.x = vxFixAdd(r.x, m->m[3]);
  r.y = vxFixAdd(r.y, m->m[7]);
  r.z = vxFixAdd(r.z, m->m[11]);
  *out = r;
}
void vxMatrixFromAngles(FixMatrix* m, Angle ax, Angle ay, Angle az);  // Rz(az) * Ry(ay) * Rx(ax)
void vxMatrixRotatePost(FixMatrix* m, Angle ax, Angle ay, Angle az);  // M = M * R
void vxMatrixRotatePre(FixMatrix* m, Angle ax, Angle ay, Angle az);   // M = R * M
void vxMatrixTranslation(FixMatrix* m, Fixed x, Fixed y, Fixed z);
void vxMatrixTranslatePost(FixMatrix* m, Fixed x, Fixed y, Fixed z);  // M = M * T
void vxMatrixTranslatePre(FixMatrix* m, Fixed x, Fixed y, Fixed z);   // M = T * M

// Angle of the 2-D vector (x, y), turning from +x toward +y, 0..0x1FFFF.
Angle vxFixAtan2(Fixed x, Fixed y);
// Pitch and heading of a direction; the second output is always 0x10000.
void vxVectorAngles(const FixVector* v, Angle* pitch, Angle* second, Angle* heading);
