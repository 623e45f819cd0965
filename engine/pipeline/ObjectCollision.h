// Segments against landscape objects as the transform left them this frame:
// the nearest crossed face, see-through texels, and the responses (damage,
// sound and effect with a one-second cooldown).
#pragma once

#include <cstdint>
#include <functional>

#include "engine/render/FixedMath.h"
#include "engine/scape/vxscape.h"

struct BoxHit {
  int32_t face = -1, object = -1;
  FixVector point{};
  FixVector corners[4]{};
  FixVector delta{};
};

// Sounds, effects and the mission clock of the responses; the AI's damage value of an object.
struct CollisionServices {
  std::function<void(int32_t sound, const FixVector& at)> playSound;
  std::function<void(int32_t kind, const FixVector& at, int32_t c, int32_t s, int32_t h)> spawnEffect;
  std::function<int32_t()> missionTime;
  std::function<Fixed()> blastArea;
  std::function<int32_t(int32_t model, int32_t k)> objectDamageValue;
};
void vxInstallCollisionServices(CollisionServices services);
// Both cooldowns back to 0 (a new scenario).
void vxResetCollisionCooldowns();

extern "C" {
int32_t vxTestCellBit(int32_t x, int32_t y, int32_t across, int32_t down, const uint8_t* texels);
void vxSetCellBit(int32_t x, int32_t y, int32_t across, int32_t down, uint8_t* bitmap);
int32_t vxCollideBoxObject(const FixVector* p0, const FixVector* p1, ModelImage* model, ScapeActor* actor, BoxHit* hit,
                           int32_t oneSided);
int32_t vxNearestObjectFace(const FixVector* p0, ModelImage* model, ScapeActor* actor, int32_t* face, int32_t* object);
int32_t vxCollideVertexArea(const FixVector* p0, const FixVector* p1, int32_t tileX, int32_t tileY, int32_t p,
                            int32_t k, int32_t* sum);
int32_t vxCollideActorTile(const FixVector* p0, const FixVector* p1, int32_t tileX, int32_t tileY, int32_t p,
                           FixVector* point, int32_t* dx, int32_t* dy, int32_t* heading);
int32_t vxCollideActorObjects(const FixVector* p0, const FixVector* p1, int32_t tileX, int32_t tileY, int32_t p,
                              int32_t mode);
}
// The see-through test on a known object: 1 (and the damage value added) when
// more than 10 of the 64 texels round the crossing are opaque.
int32_t vxSeeThroughHit(const FixVector* p0, const FixVector* p1, ModelImage* model, ScapeActor* actor,
                        int32_t modelIndex, int32_t k, int32_t* sum);
// The sound and effect of a response, at most one per cooldown second; true when played.
bool vxCollisionFeedback(int32_t number, int32_t cooldown, const FixVector& at, int32_t c, int32_t s, int32_t h);
