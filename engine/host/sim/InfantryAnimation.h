// Infantry squads: one actor whose model holds a camera-facing quad per
// soldier. Each frame the squad follows its unit's AI position, faces the
// viewer, and every soldier steps through the IA_ animation states toward the
// pose the AI library asks for, showing the sprite of its state, frame and
// viewing direction.
#pragma once

#include <cstdint>

struct ScapeActor;
struct vxMovingObject;
struct ActorLocalData;

inline constexpr int kInfantryStates = 52;
inline constexpr int kSoldiers = 5;
extern const char* const vxInfantryStateName[kInfantryStates];

// The infantry part of a unit actor's local data; it follows the vehicle
// state (whose contact and follower lists and gun fields infantry shares).
struct InfantryState {
  int32_t animClock;  // 0..8191
  int32_t lastStill;
  int32_t deadMask;
  int32_t figureState[kSoldiers];  // -1: not yet set
  int32_t squadTarget;             // -1: not yet set
  int32_t lastRequest;
  int32_t figureFrame[kSoldiers];
  int32_t figureSway[kSoldiers];  // 16.16
  int32_t lastAiX, lastAiY;
};
InfantryState* vxInfantryState(ActorLocalData* local);

// Casualty mask for the soldiers standing (0..5): bit i = soldier i shown dead.
int32_t vxCasualtyMask(int32_t standing);
// The squad's target state for a request, while still or moving; a request
// without a row gives the side's run state.
int32_t vxInfantryRequestTarget(int32_t requested, int32_t still, int32_t side);

// The infantry sprite set: the pose image, its texture word and size in
// pixels; the images are the texture parts of this type, in upload order.
inline constexpr int32_t kInfantrySpriteType = 62;
inline constexpr int32_t kPoseTables = 17;
struct PoseEntry {
  int32_t image;
  int32_t mirror;
};
// Pose table of a state for soldier i, and the entry of a direction and frame.
int32_t vxPoseTableOf(int32_t state, int32_t soldier);
PoseEntry vxPoseEntry(int32_t table, int32_t direction, int32_t frame);
bool vxInfantrySprite(int32_t image, uint32_t* texture, int32_t* width, int32_t* height);

extern "C" {
void vxSetupInfantry(vxMovingObject* m, int32_t unit);
void vxUpdateInfantryAnimation(vxMovingObject* m);
void vxBuildInfantryFigures(ScapeActor* actor, InfantryState* s, int32_t direction, int32_t clock,
                            int32_t requested, int32_t still, int32_t standing);
int32_t vxInfantryTransition(int32_t target, int32_t current);
int32_t vxInfantryRunState(int32_t state);
int32_t vxInfantryDeadState(int32_t state);
}
