// A small retained-mode 2-D drawing service: line-drawn symbol shapes,
// pooled display objects bound to position records, rendered rotated,
// scaled, clipped and optionally anti-aliased into a 16- or 32-bit frame
// buffer, with a point-in-symbol test for the mouse.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ai/SarvathAI.h"
#include "ai/core/VectorDisplayRecords.h"

static_assert(offsetof(MYGLOBS, VectorDisplay) + offsetof(VECTORDISPLAY, Colour) == 0x3F24);

constexpr int MEMID_VD = 0x10006;
constexpr int VD_SYMBOL_SHAPES = 8;

// The AI's own display inside _mg.
VECTORDISPLAY* AIDisplay();

// 0 rejected, 1 inside unchanged, 2 clipped (coordinates changed in place).
int ClipLineToRect(int* x0, int* y0, int* x1, int* y1, const int rect[4]);
void DrawClippedAALine16(int x0, int y0, int x1, int y1);
void DrawArrow16(int x0, int y0, int x1, int y1, int len);
void InitVDSymbolShapes(VECTORDISPLAY* vd);
// The hull and turret symbols of a unit that becomes active.
void CreateUnitSymbols(TUnit* unit);
// Crossings counted by the last mouse test (tests).
int VDCrossings();
