/*
 * Keeps a fixed table of emitters bound to marker vertices of actors and spawns an effect at each
 * one's position on every update. Attaching records the marker and the chain of parts that leads
 * to it; an update turns that chain into a transform, puts the marker's position in slot.world and
 * spawns there. A slot is free while its marker is null, so resetting it is all that detaching
 * takes.
 */
#include "Emitters.h"

#include "Particles.h"

EmitterSlot emitterSlots[kEmitterSlots];

namespace {

bool partOf(const ScapeActor* actor, const ActorPart* part) {
  if (!actor || !actor->model || !actor->parts || !part) return false;
  const ActorPart* first = actor->parts.get();
  return part >= first && part < first + actor->model->objectCount;
}

}  // namespace

extern "C" {

// Returns -1 only when the table is full. If no marker is found, the slot number still comes back,
// but the slot stays free and the next call can return it again.
int32_t vxAttachEmitter(ScapeActor* actor, int32_t markerCode, int32_t kind) {
  for (int32_t n = 0; n < kEmitterSlots; ++n) {
    EmitterSlot& slot = emitterSlots[n];
    if (slot.marker) continue;
    slot = EmitterSlot{};
    ActorPart* chain[kMaxPartChain] = {};
    int32_t length = 0;
    uint16_t index = 0;
    FixVector* marker = actor ? vxFindMarkerVertex(actor, markerCode, chain, &length, &index) : nullptr;
    if (marker) {
      slot.marker = marker;
      for (int32_t k = 0; k < length && k < kMaxPartChain; ++k) slot.chain[k] = chain[k];
      slot.chainLength = length;
      slot.markerIndex = index;
      slot.kind = kind;
    }
    return n;
  }
  return -1;
}

void vxDetachEmitter(int32_t slot) {
  if (slot >= 0 && slot < kEmitterSlots) emitterSlots[slot] = EmitterSlot{};
}

void vxClearEmitters() {
  for (EmitterSlot& slot : emitterSlots) slot = EmitterSlot{};
}

void vxReleaseEmitters() {}

void vxEmitterTransform(EmitterSlot* slot) {
  if (slot->chainLength <= 0) return;
  ActorPart* chain[kMaxPartChain];
  const int32_t length = slot->chainLength < kMaxPartChain ? slot->chainLength : kMaxPartChain;
  for (int32_t k = 0; k < length; ++k) chain[k] = slot->chain[k].get();
  FixMatrix m;
  vxChainTransform(chain, length, &m);
  vxTransformPoint(&slot->world, &m, slot->marker.get());
}

void vxEmitterSpawn(EmitterSlot* slot) {
  vxSpawnEffect(slot->kind & 0xffff, slot->world.x, slot->world.y, slot->world.z, 0, 0, 0);
}

void vxUpdateEmitters() {
  for (EmitterSlot& slot : emitterSlots) {
    if (!slot.marker) continue;
    vxEmitterTransform(&slot);
    vxEmitterSpawn(&slot);
  }
}

}  // extern "C"

// The last part in the chain decides whose emitter it is, by lying inside the actor's part array.
void vxDetachEmittersOf(const ScapeActor* actor) {
  for (EmitterSlot& slot : emitterSlots)
    if (slot.marker && slot.chainLength > 0 && partOf(actor, slot.chain[slot.chainLength - 1].get())) slot = EmitterSlot{};
}
