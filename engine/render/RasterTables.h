// State shared by every polygon drawer, span kernel and sprite blit: the frame
// buffer and clip rectangle, the texture-line tables that replace texture
// coordinates, the span reciprocals and the sort-list storage.
#pragma once

#include <array>
#include <cstdint>

#include "Surface.h"

struct FrameBuffer {
  uint16_t* base;        // pixel (0, 0) of the target
  int32_t pitch;         // bytes per row
  int32_t clipLeft;      // first column inside
  int32_t clipTop;       // first row inside
  int32_t clipRight;     // first column right of the clip
  int32_t clipBottom;    // the bottom given to the setter minus 1
  int32_t clipLeftFix;   // clipLeft << 16
  int32_t clipRightFix;  // clipRight << 16
};
extern FrameBuffer vxFrameBuffer;

// Points the frame buffer at a viewport's surface: width and height are the
// viewport's (its surface may have spare rows below).
void vxSetFrameBuffer(Surface* surface, int32_t width, int32_t height);
void vxSetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

// 16 texel indices (u + 16 v) sampled along a straight line across a 16 x 16 texture.
struct TextureLine {
  uint8_t texel[16];
};
static_assert(sizeof(TextureLine) == 16);

// Border point sets: 0 first triangle half, 1 second triangle half, 2 whole quad.
constexpr int kBorderSetFace1 = 0;
constexpr int kBorderSetFace2 = 1;
constexpr int kBorderSetQuad = 2;
constexpr int kTriangleBorderPoints = 49;
constexpr int kQuadBorderPoints = 64;
constexpr int kTextureLineRowBytes = 1024;  // line (i, j) at i * 1024 + j * 16

struct BorderPoint {
  float u, v;
};
int vxBorderPointCount(int set);
BorderPoint vxBorderPoint(int set, int index);

extern uint8_t* face1Tab;  // 49 rows
extern uint8_t* face2Tab;  // 49 rows
extern uint8_t* quadTab;   // 64 rows
inline const TextureLine* vxTextureLineAt(const uint8_t* table, int i, int j) {
  return reinterpret_cast<const TextureLine*>(table + i * kTextureLineRowBytes + j * 16);
}

// floor(0xFFFFF / n), entry 0 = 0xFFFFF: the 16.16 sample step of an n-pixel
// span. It covers every span the widest frame buffer (2048 pixels) can hold.
constexpr int kSpanReciprocalEntries = 2049;
extern const std::array<uint32_t, kSpanReciprocalEntries> spanReciprocal;

// Sort-list storage; the entries themselves belong to the render list.
struct SortEntry;
constexpr int kSortEntryBytes = 12;
extern SortEntry* sortList;
extern int32_t sortBucketCount;  // entries / 2
extern int32_t sortListWords;    // entries * 3
// Changes whenever the storage is made or freed, so that a reader keeping a
// summary of the entries knows when its summary no longer describes them.
extern uint32_t sortListGeneration;

// 0 on success, 1 when an allocation failed (the tables built so far are freed).
int vxInitRasterTables(int32_t sortEntries);
void vxFreeRasterTables();
void vxBuildTextureLine(int set, int i, int j, uint8_t* out);
