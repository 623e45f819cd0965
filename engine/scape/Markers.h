// Marker searches: points of interest of a model are ordinary vertices whose
// vertex code (the marker word: code in the low byte, index in the high byte)
// is nonzero, and faces found by their attribute byte. A part chain runs from
// a found part up to the root; its transform places the part's points in the
// view-relative frame.
#pragma once

#include <cstdint>

#include "engine/scape/vxscape.h"

constexpr int kMaxPartChain = 32;
constexpr uint16_t kInfantryMuzzleWord = 0x0308;

extern "C" {
// Every matching marker vertex of every part, at most `room` of them (the rest
// are counted but not written). With `screen` set the pointers name the
// vertices' screen records (12 bytes each) instead of their positions.
int32_t vxCollectMarkerVertices(ScapeActor* actor, int32_t code, ActorPart** parts, void** points,
                                uint16_t* indices, int32_t screen, int32_t room);
FixVector* vxFindMarkerVertex(ScapeActor* actor, int32_t code, ActorPart** chain, int32_t* chainLength,
                              uint16_t* index);
FixVector* vxFindMuzzleMarkers(ScapeActor* actor, uint16_t word, ActorPart** chain, int32_t* chainLength,
                               FixVector* centre);
Face* vxFindFaceByAttribute(ScapeActor* actor, int32_t attribute);
// Chain arrays hold kMaxPartChain entries.
int32_t vxFindPartChain(ScapeActor* actor, int32_t kind, ActorPart** chain);
}
// The chain's transform: the local matrices from the root down to the found part.
void vxChainTransform(ActorPart* const* chain, int32_t length, FixMatrix* out);
