// Picking in the landscape view: the actor (and the terrain triangle) under a
// screen point, and the spotted enemy nearest the view's centre line.
#pragma once

#include <cstdint>

#include "engine/scape/vxscape.h"
#include "Transform.h"

constexpr int32_t kPickNone = 0x7D000000;

// A point (16.16 screen units) strictly inside a polygon of screen vertices:
// +1 or -1 by the polygon's winding; 0 outside or on an edge.
int vxInsideWinding(const ScreenVertex* const* corners, int n, int64_t px, int64_t py);

// The nearest face of a list under (x, y) in whole pixels: 1 when one lies
// below *best (which it lowers, writing the face's index), else 0.
int32_t vxPickFaceList(const ScreenVertex* screen, const Face* faces, int32_t count, int32_t x, int32_t y,
                       int32_t* best, int32_t* face);
// Every part of an actor transformed this frame; *best lowered when a face is nearer.
void vxPickActorFaces(ModelImage* model, ScapeActor* actor, int32_t x, int32_t y, int32_t* best);
// mode 0: unit actors only; 1: every actor and the terrain (its triangle's
// three scene points into the 36 bytes, else all 0xFF); others: none.
ScapeActor* vxScapeFindActor(int32_t x, int32_t y, int32_t mode, uint8_t* triangle);
ScapeActor* vxScapeFindActorInCenter(int32_t unit);
