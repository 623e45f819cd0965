// Each simulated vehicle's handling: one 64-word row per unit index, built
// from the unit types at scenario load, and the small numeric tools the
// vehicle code shares (sway spring, smoothing follower, speed step).
#pragma once

#include <cstddef>
#include <cstdint>

struct vxPhysicsRow {
  float speedCeiling;
  float roadSpeed;
  float offRoadSpeed;
  float accelDivisor;
  float brakeDivisor;
  float climbDrag;
  float spareFloat;
  int32_t gearTopSpeed[16];  // 16.16: forward gears, then reverse
  int32_t forwardGears;
  int32_t reverseGears;
  int32_t gearTopRpm;
  int32_t maxRpm;
  int32_t gunMaxElevation;
  int32_t gunMinElevation;
  int32_t turretTraverse;
  int32_t turnFactor;  // 16.16
  int32_t mgTraverseLimit;
  int32_t pitchSpring[6];
  int32_t rollSpring[6];
  int32_t trackTravelUp;
  int32_t trackTravelDown;
  int32_t spareWords[3];
  int32_t smokeElevation[6];
  int32_t smokeHeading[6];
  int32_t toppleResistance;  // 16.16
  float fuelPerDistance;
  float fuelCapacity;
};
static_assert(sizeof(vxPhysicsRow) == 256);
static_assert(offsetof(vxPhysicsRow, gearTopSpeed) == 28);
static_assert(offsetof(vxPhysicsRow, forwardGears) == 92);
static_assert(offsetof(vxPhysicsRow, turnFactor) == 120);
static_assert(offsetof(vxPhysicsRow, pitchSpring) == 128);
static_assert(offsetof(vxPhysicsRow, rollSpring) == 152);
static_assert(offsetof(vxPhysicsRow, trackTravelUp) == 176);
static_assert(offsetof(vxPhysicsRow, smokeElevation) == 196);
static_assert(offsetof(vxPhysicsRow, smokeHeading) == 220);
static_assert(offsetof(vxPhysicsRow, toppleResistance) == 244);
static_assert(offsetof(vxPhysicsRow, fuelCapacity) == 252);

inline constexpr int kPhysicsRows = 64;
extern vxPhysicsRow* vxPhysicsTable;  // null until the first scenario load
extern const vxPhysicsRow physicsRowTemplate;

// Length of the last frame in seconds (the host's frame factor); every
// per-frame rate is scaled by it.
float vxFrameSeconds();

// Unit-type data for the vehicle code; outputs untouched without a type.
void vxTypeDriveParams(int unit, int32_t* road, int32_t* offRoad, int32_t* maxElevation, int32_t* minElevation,
                       int32_t* mgTraverse, int32_t* turret, int32_t* turning);
void vxTypeEngineParams(int unit, int32_t* forward, int32_t* reverse, int32_t gearSpeeds[16], int32_t* topRpm,
                        int32_t* maxRpm);
void vxTypeGearParams(int unit, float* divisor, float* numerator, float* factor, float* climb);
float vxTypeScaleParam(int unit, float* capacity);

void vxBuildPhysicsTable();

struct vxSpring {
  int32_t position;
  int32_t offset;
  int32_t spare;
  int32_t velocity;
  int32_t stepLimit;
  int32_t offsetLimit;
  int32_t damping;        // percent
  int32_t stiffness;      // percent
  int32_t stiffnessGain;  // percent
};
static_assert(sizeof(vxSpring) == 36);

struct vxFollower {
  int32_t started;
  int32_t value;
  int32_t lastStep;
  int32_t gain;  // 16.16
  int32_t minStep;
};
static_assert(sizeof(vxFollower) == 20);

void vxInitSpring(vxSpring* s, int32_t start, int32_t stepLimit, int32_t offsetLimit, int32_t damping,
                  int32_t stiffness, int32_t stiffnessGain);
int32_t vxStepSpring(vxSpring* s, int32_t input);
void vxInitFollower(vxFollower* f, int32_t gain, int32_t minStep);
void vxResetFollower(vxFollower* f);
int32_t vxStepFollower(vxFollower* f, int32_t target, int32_t multiplier);

// A marker vertex of the actor: its part (object number), vertex index and
// the part-space position at set-up.
struct VehicleMarker {
  int32_t part;
  int32_t vertex;
  int32_t position[3];
};
static_assert(sizeof(VehicleMarker) == 20);

inline constexpr int kContactMarkers = 16;
inline constexpr int kFollowerMarkers = 16;
inline constexpr int kDustMarkers = 4;

// The vehicle's simulation state, kept in its actor's local data.
struct VehicleState {
  int32_t physicsIndex;
  int32_t speed;  // 16.16, negative forward
  vxSpring pitchSpring;
  vxSpring rollSpring;
  int32_t gunElevation;
  int32_t gunElevationDemand;
  int32_t turretHeading;
  int32_t mgElevation[4];
  int32_t mgHeading[4];
  int32_t unusedWord;
  int32_t smokeMortarAim;
  int32_t spareWords[3];
  int32_t trackFaceCounts[2];
  int32_t contactCount;
  VehicleMarker contacts[kContactMarkers];
  int32_t contactRestHeight[kContactMarkers];
  int32_t followerCount;
  VehicleMarker followers[kFollowerMarkers];
  int32_t rearDustCount;
  VehicleMarker rearDust[kDustMarkers];
  int32_t frontDustCount;
  VehicleMarker frontDust[kDustMarkers];
  int32_t overturnRate;
  int32_t overturned;
  int32_t collisionCooldown;
  int32_t sunk;
  int32_t spareWord;
  float fuelPerDistance;
  // The AI position last reported for the unit (16.16 tiles).
  int32_t lastAiX, lastAiY;
};

struct vxMovingObject;
struct ActorLocalData;
struct ScapeActor;
// The vehicle state inside a unit actor's local data; null without one.
VehicleState* vxVehicleState(ActorLocalData* local);
VehicleState* vxVehicleStateOf(vxMovingObject* slot);
// Marker codes of the vehicle's model.
enum : uint8_t { kMarkerContact = 7, kMarkerFollower = 8, kMarkerRearDust = 21, kMarkerFrontDust = 22 };
void vxSetupVehicleState(VehicleState* v, const ScapeActor* actor, int unit);
void vxSetupVehiclePhysics(vxMovingObject* slot, int unit);

// New speed (16.16) from speed and demand in world units per second; the row
// is the vehicle's physics index.
int32_t vxStepVehicleSpeed(int physicsIndex, float v, float demand, float slope);
int32_t vxStepVehicleSpeed(const VehicleState* state, float v, float demand, float slope);

// The player vehicle's state beside the command globals (`commands`: speed
// and steering demand, gear, gear mode, engine switch, speed step).
struct vxPlayerControlState {
  // Engine and instruments; they carry over from scenario to scenario.
  int32_t engineRpm = 0;
  int32_t oilPressure = 0;  // 0..50
  float oilTemp = 30.0f;    // 0..100 scale
  float waterTemp = 0.0f;
  int32_t engineOverheated = 0;
  int32_t instrumentsSmoking = 0;  // the cockpit smoke is attached once per process
  // Turret and gun demands and the hull's recent headings (0x20000 a turn);
  // the MouseTank panel reads the turret's aim and heading and the hull
  // heading, and sets turretTarget.
  int32_t turretTarget = 0, turretHeading = 0, previousTurretHeading = 0;
  int32_t gunTarget = 0;
  int32_t turretStep = 0;  // set from the turret traverse when the vehicle is bound
  int32_t hullHeading = 0;  // 0..0x20000
  int32_t endCountdown = 0;
  int32_t headingRing[16] = {};
  int32_t headingRingIndex = 0;
  int32_t outsideViewForced = 0;
  vxFollower viewSwayFollower;
  vxFollower viewHeightFollower;
  vxFollower viewTurnFollower;
};
extern vxPlayerControlState vxPlayerControls;

void vxInitPlayerControls();
// Restarts the camera followers; with a vehicle's current speed the sway
// follower starts from rest at that step. 1 when bound to a vehicle.
int vxResetFollowersForSpeed(const int32_t* vehicleSpeed);
int vxResetVehicleControls(vxMovingObject* slot);
void vxFollowWithReset(int32_t* value);
int32_t vxNoOpHook(int32_t a, int32_t b);
