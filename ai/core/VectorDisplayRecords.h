// The vector display's records and exports: the display block the AI library
// draws its line symbols into, shared with the engine, which owns display
// blocks of its own (the map screen and the MouseTank panel).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"

// Lays out the memory that the AI library and the engine share for drawing line symbols, and
// declares the exported calls that work on it. A shape selects a run of points and a run of
// segments from tables in the display block, and an object places one shape on screen by following
// a position record its caller owns. Both sides access these structures directly, so sizes and
// offsets are fixed and checked at compile time. Each call takes the display block as its first
// argument, so several displays can exist side by side.
struct VDPOINT {
  int32_t X, Y;            // shape units
  int32_t ScreenX, ScreenY;  // written when rendering
};
struct VDSEGMENT {
  int16_t A, B;  // absolute point numbers
};
// A shape is a slice of the two shared tables. With FirstPoint 10 and PointCount 4 it covers
// points 10 to 13, and its segments name those numbers, not 0 to 3, so moving a shape's points
// means renumbering its segments too.
struct VDSHAPE {
  int16_t FirstPoint, FirstSegment, PointCount, SegmentCount;
};

// The position record a display object follows (owned by the caller).
struct VDPOSITION {
  int32_t X, Y;
  uint8_t Reserved08[8];
  uint16_t Angle;
  uint16_t Flags;  // bit 0: the test point lies inside (screen mode)
  int32_t Unit;    // map mode
  // The mark needs more than 16 bits (0x30000 is 196608), so this field cannot be narrowed.
  int32_t Kind;    // 0x30000 marks a unit
};
static_assert(sizeof(VDPOSITION) == 28);
static_assert(offsetof(VDPOSITION, Angle) == 16);
static_assert(offsetof(VDPOSITION, Flags) == 18);
static_assert(offsetof(VDPOSITION, Unit) == 20);
static_assert(offsetof(VDPOSITION, Kind) == 24);

struct VDOBJECT {
  int16_t Shape;
  // Fixed point with eight fraction bits: 384 is 1.5 and 128 is one half. The 16-bit range stops
  // just short of 128.0.
  int16_t ScaleX, ScaleY;  // 256 = 1.0
  uint8_t Reserved06[6];
  // Held as a pointer, not a copy, so the caller's record must outlive the object's use of it.
  Ptr32<VDPOSITION> Position;
  int32_t ScreenX, ScreenY;
  int32_t Angle;
  int32_t Parent;          // -1 none
  uint8_t AntiAliased;
  uint8_t MouseTest;
  // Three entries serve eight states, so State cannot be used as an index directly: state 5 (bits
  // 0 and 2) takes entry 2.
  uint8_t Colour[3];       // state 0, state 1, states 2 to 7
  uint8_t State;           // bit 0 inside, bits 1 and 2 unit marks
  uint8_t Owner;
  uint8_t Reserved27;
};
static_assert(sizeof(VDOBJECT) == 40);
static_assert(offsetof(VDOBJECT, Position) == 12);
static_assert(offsetof(VDOBJECT, ScreenX) == 16);
static_assert(offsetof(VDOBJECT, Angle) == 24);
static_assert(offsetof(VDOBJECT, Parent) == 28);
static_assert(offsetof(VDOBJECT, AntiAliased) == 32);
static_assert(offsetof(VDOBJECT, MouseTest) == 33);
static_assert(offsetof(VDOBJECT, Colour) == 34);
static_assert(offsetof(VDOBJECT, State) == 37);
static_assert(offsetof(VDOBJECT, Owner) == 38);

// These sizes are part of the shared layout. One more point would move Segment from 2048 to 2064
// and fail the checks below.
constexpr int VD_MAXPOINT = 128, VD_MAXSEGMENT = 128, VD_MAXSHAPE = 9;

struct VECTORDISPLAY {
  VDPOINT Point[VD_MAXPOINT];
  VDSEGMENT Segment[VD_MAXSEGMENT];
  VDSHAPE Shape[VD_MAXSHAPE];
  // Ptr32 takes four bytes whatever the platform's pointer size. A native 64-bit pointer here
  // would shift every later field.
  Ptr32<VDOBJECT> vdObject;
  Ptr32<uint16_t> FreeVdObject;
  Ptr32<uint16_t> UsedVdObject;
  int32_t FreeCount;
  int32_t LastObject;
  int32_t ClipLeft, ClipTop, ClipRight, ClipBottom;  // inclusive
  Ptr32<uint8_t> FrameBuffer;
  int32_t ObjectCount;     // the pool's size, kept by InitVectorDisplay
  uint8_t Reserved2676[4];
  int32_t RowBytes;
  int32_t BitsPerPixel;  // 16, anything else 32
  int32_t LeftShift[4];  // red, green, blue, alpha
  int32_t RightShift[4];
  int32_t TestX, TestY;
  // Shade 3 of colour 5 is entry 101, and the last entry is 1023.
  int32_t Colour[32 * 32];  // shade s, colour c at s x 32 + c
  uint8_t Initialised;
  uint8_t MapMode;
  uint8_t Reserved6826[2];
};
static_assert(sizeof(VECTORDISPLAY) == 6828);
static_assert(offsetof(VECTORDISPLAY, Segment) == 2048);
static_assert(offsetof(VECTORDISPLAY, Shape) == 2560);
static_assert(offsetof(VECTORDISPLAY, vdObject) == 2632);
static_assert(offsetof(VECTORDISPLAY, FreeVdObject) == 2636);
static_assert(offsetof(VECTORDISPLAY, UsedVdObject) == 2640);
static_assert(offsetof(VECTORDISPLAY, FreeCount) == 2644);
static_assert(offsetof(VECTORDISPLAY, LastObject) == 2648);
static_assert(offsetof(VECTORDISPLAY, ClipLeft) == 2652);
static_assert(offsetof(VECTORDISPLAY, ClipBottom) == 2664);
static_assert(offsetof(VECTORDISPLAY, FrameBuffer) == 2668);
static_assert(offsetof(VECTORDISPLAY, RowBytes) == 2680);
static_assert(offsetof(VECTORDISPLAY, BitsPerPixel) == 2684);
static_assert(offsetof(VECTORDISPLAY, LeftShift) == 2688);
static_assert(offsetof(VECTORDISPLAY, RightShift) == 2704);
static_assert(offsetof(VECTORDISPLAY, TestX) == 2720);
static_assert(offsetof(VECTORDISPLAY, Colour) == 2728);
static_assert(offsetof(VECTORDISPLAY, Initialised) == 6824);
static_assert(offsetof(VECTORDISPLAY, MapMode) == 6825);

// C linkage exports the plain name without parameter types, so a caller built with an old
// signature would still link after a change here. Keep both spellings of each call identical.
extern "C" BR_EXPORT void InitVectorDisplay(VECTORDISPLAY* vd, int count);
extern "C" BR_EXPORT void _InitVectorDisplay(VECTORDISPLAY* vd, int count);
extern "C" BR_EXPORT void ShutDownVectorDisplay(VECTORDISPLAY* vd);
extern "C" BR_EXPORT void _ShutDownVectorDisplay(VECTORDISPLAY* vd);
extern "C" BR_EXPORT VECTORDISPLAY* InitVDColorPal(VECTORDISPLAY* vd, const char* fileName);
extern "C" BR_EXPORT VECTORDISPLAY* _InitVDColorPal(VECTORDISPLAY* vd, const char* fileName);
extern "C" BR_EXPORT int CreateVDObject(VECTORDISPLAY* vd, int shape, VDPOSITION* position, int parent, int colour0,
                                        int colour1, int colour2, int owner, int flags);
extern "C" BR_EXPORT int _CreateVDObject(VECTORDISPLAY* vd, int shape, VDPOSITION* position, int parent, int colour0,
                                         int colour1, int colour2, int owner, int flags);
extern "C" BR_EXPORT void DestroyVDObject(VECTORDISPLAY* vd, int object);
extern "C" BR_EXPORT void _DestroyVDObject(VECTORDISPLAY* vd, int object);
extern "C" BR_EXPORT void RenderVectorDisplay(VECTORDISPLAY* vd);
extern "C" BR_EXPORT void _RenderVectorDisplay(VECTORDISPLAY* vd);
extern "C" BR_EXPORT void DrawLine16(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1);
extern "C" BR_EXPORT void _DrawLine16(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1);
extern "C" BR_EXPORT void DrawLine32(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1);
extern "C" BR_EXPORT void _DrawLine32(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1);
extern "C" BR_EXPORT void DrawAALine16(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1);
extern "C" BR_EXPORT void _DrawAALine16(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1);
extern "C" BR_EXPORT void DrawAALine32(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1);
extern "C" BR_EXPORT void _DrawAALine32(VECTORDISPLAY* vd, int x0, int y0, int x1, int y1);

