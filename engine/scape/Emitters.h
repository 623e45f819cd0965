// Attached emitters: an effect kind tied to a marker vertex of an actor. Each
// frame the marker's place is carried through the actor's part chain and one
// effect of that kind is spawned there, so the effect follows the model.
#pragma once

#include <cstdint>

#include "engine/scape/Markers.h"

constexpr int32_t kEmitterSlots = 32;

struct EmitterSlot {
  Ptr32<FixVector> marker;  // the marker vertex in its part's level 0; null = slot free
  Ptr32<ActorPart> chain[kMaxPartChain];  // from the marker's part up to the root
  int32_t chainLength;
  int32_t kind;
  FixVector world;  // 16.16, view-relative, recomputed every frame
  uint16_t markerIndex;
};

extern EmitterSlot emitterSlots[kEmitterSlots];

extern "C" {
// The slot number (0-31), or -1 when every slot is in use. Without the marker
// on the model the slot stays free and its number is returned all the same.
int32_t vxAttachEmitter(ScapeActor* actor, int32_t markerCode, int32_t kind);
void vxDetachEmitter(int32_t slot);
void vxClearEmitters();
void vxReleaseEmitters();
void vxUpdateEmitters();
void vxEmitterTransform(EmitterSlot* slot);
void vxEmitterSpawn(EmitterSlot* slot);
}
// Frees every slot whose part chain belongs to the actor (before its parts go).
void vxDetachEmittersOf(const ScapeActor* actor);
