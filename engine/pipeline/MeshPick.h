// Picking the edit model's vertices and faces under the mouse, and the edit
// overlays drawn over the 3-D view: the selection, the edit marker and boxes.
#pragma once

#include <cstdint>

#include "engine/scape/MeshEdit.h"
#include "engine/scape/vxscape.h"
#include "Transform.h"

constexpr int32_t kPickVertexReach = 5;  // pixels, exclusive
constexpr uint32_t kEditOverlayColour = 0xFC00;

// 1 and the nearest vertex within reach of (x, y) in both directions, else 0.
int32_t vxEditPickVertex(ModelImage* model, ScapeActor* actor, int32_t x, int32_t y, int32_t* object, int32_t* vertex);
// The nearest unhidden face of slot 0 with (x, y) strictly inside it, either
// winding, nearer than *best (which it lowers); 1 when one was found.
int32_t vxPickModelFace(ModelImage* model, ScapeActor* actor, int32_t x, int32_t y, int32_t* object, int32_t* face,
                        int32_t* best);
int32_t vxEditPickFace(ModelImage* model, ScapeActor* actor, int32_t x, int32_t y, int32_t* object, int32_t* face);

// Outlines of the selected faces and crosses on the selected vertices.
void vxDrawEditSelection(ModelImage* model, ScapeActor* actor, int32_t count, const SelectionItem* items);
// The edit marker's 11 lines over its 15 projected points.
void vxDrawEditGizmo(const ScreenVertex* points);
// A box of eight view-space corners, projected, each edge in its colour.
void vxDrawEditBox(const FixVector* corners);
