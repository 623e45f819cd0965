// Shared set-up of the fighting tests: 64 unit records of their own, unit
// types in the arena, and unit actors made by hand (hit box, damage picture,
// local data) and entered in the moving-object slots, so the modules find
// them as they find the scene's.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/core/GlobalRecords.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/Impacts.h"
#include "engine/host/sim/PhysicsTable.h"
#include "engine/scape/ScapeNeighbours.h"
#include "engine/scape/UnitActors.h"
#include "platform/Platform.h"
#include "testsupport/EngineTestSetUp.h"

namespace fight {

constexpr int32_t kOne = 0x10000;

// What the AI library was told: _ShotHit and _ObjectHit calls.
struct AIRecorder {
  static inline std::vector<std::pair<int, int>> shotHits;
  struct Hit {
    int target, shooter, kind, notGun;
    uint32_t pending[3];
  };
  static inline std::vector<Hit> objectHits;
  static int shotHit(int target, int shooter) {
    shotHits.emplace_back(target, shooter);
    return 0;
  }
  static int objectHit(int target, OBJECTHIT* hit) {
    Hit h{target, hit->Shooter, hit->Kind, hit->NotGunHit, {}};
    if (TUnit* u = vxUnitRecord(target)) std::memcpy(h.pending, u->PendingDamage, sizeof h.pending);
    objectHits.push_back(h);
    return 0;
  }
  static void install() {
    shotHits.clear();
    objectHits.clear();
    vxSetAIEntry("_ShotHit", reinterpret_cast<void*>(&shotHit));
    vxSetAIEntry("_ObjectHit", reinterpret_cast<void*>(&objectHit));
  }
  static void remove() {
    vxSetAIEntry("_ShotHit", nullptr);
    vxSetAIEntry("_ObjectHit", nullptr);
  }
};

// A hand-made unit actor: one hull part, or hull and turret parts, in the arena.
struct HandVehicle {
  ScapeActor* actor = nullptr;
  ActorLocalData* local = nullptr;
  ActorPart* parts = nullptr;
  uint8_t* picture = nullptr;
  vxMovingObject* slot = nullptr;
};

class FightTest : public ::testing::Test {
 protected:
  std::vector<TUnit> units = std::vector<TUnit>(64);
  std::vector<void*> arenaBlocks;
  TUnit* savedUnits = nullptr;
  // In the arena: hit reports carry it in a 32-bit slot.
  AMMOCSV& ammo = *static_cast<AMMOCSV*>(plat::arenaCalloc(sizeof(AMMOCSV)));

  void SetUp() override {
    ASSERT_TRUE(testsupport::renderCoreReady());
    savedUnits = _Unit;
    _Unit = units.data();
    vxPlayerUnit = -1;
    vxClearScenarioState();
    std::memset(static_cast<void*>(movingObjects), 0, sizeof movingObjects);
    movingObjectCount = 0;
    AIRecorder::install();
    vxSeedRandom(kRandomStartSeed);
    ammo.Penetration[0] = ammo.Penetration[1] = ammo.Penetration[2] = ammo.Penetration[3] = ammo.Penetration[4] = 100;
    vxSetCurrentWeapon(&ammo, nullptr, 1);
    vxSetWeaponClass(0);
  }
  void TearDown() override {
    AIRecorder::remove();
    vxClearHostNeighbours();
    std::memset(static_cast<void*>(movingObjects), 0, sizeof movingObjects);
    movingObjectCount = 0;
    for (void* p : arenaBlocks) plat::arenaFree(p);
    _Unit = savedUnits;
    vxPlayerUnit = -1;
    vxSetCurrentWeapon(nullptr, nullptr, -1);
    vxClearScenarioState();
    plat::arenaFree(&ammo);
  }

  template <class T>
  T* arena(size_t count = 1) {
    void* p = plat::arenaCalloc(sizeof(T) * count);
    arenaBlocks.push_back(p);
    return static_cast<T*>(p);
  }

  // An active unit of a type with this kind byte and side.
  void activeUnit(int unit, int kind, int side = 0) {
    auto* type = arena<UNITCSV>();
    type->Kind = static_cast<uint8_t>(kind);
    units[size_t(unit)].Type = type;
    units[size_t(unit)].State = 1;
    units[size_t(unit)].Nation = static_cast<int8_t>(side);
  }

  // A box hull from (x0, y0) to (x1, y1), lower edge z0, upper edge z1 (world
  // units): corners 0 rear-left, 1 rear-right, 2 front-left, 3 front-right.
  static void boxCorners(ActorPart* part, double x0, double y0, double x1, double y1, double z0, double z1) {
    const double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (int k = 0; k < 4; ++k) {
      part->hitBox[k] = FixVector{int32_t(xs[k] * kOne), int32_t(ys[k] * kOne), int32_t(z0 * kOne)};
      part->hitBox[k + 4] = FixVector{int32_t(xs[k] * kOne), int32_t(ys[k] * kOne), int32_t(z1 * kOne)};
    }
  }

  // A unit actor for `unit` with a hull box of 4 x 6 units, 2 high, in slot n.
  HandVehicle vehicle(int unit, int n, int pictureWidth = 0, int pictureHeight = 0, int parts = 1) {
    HandVehicle v;
    v.actor = arena<ScapeActor>();
    v.local = arena<ActorLocalData>();
    v.parts = arena<ActorPart>(size_t(parts));
    v.actor->owner = v.local;
    v.actor->parts = v.parts;
    v.local->unitIndex = unit;
    v.local->kind = 2;
    boxCorners(&v.parts[0], -2, -3, 2, 3, 0, 2);
    vxMatrixIdentity(&v.parts[0].local);
    vxMatrixIdentity(&v.parts[0].combined);
    if (pictureWidth > 0) {
      v.picture = arena<uint8_t>(size_t(pictureWidth * pictureHeight));
      v.local->picture = v.picture;
      v.local->pictureWidth = pictureWidth;
      v.local->pictureHeight = pictureHeight;
    }
    movingObjects[n].actor = v.actor;
    movingObjects[n].slot = n;
    movingObjectCount = std::max(movingObjectCount, n + 1);
    v.slot = &movingObjects[n];
    return v;
  }

  // The pending state of a component in the unit record.
  int pending(int unit, int component) const {
    return int((units[size_t(unit)].PendingDamage[component / 16] >> (2 * (component % 16))) & 3u);
  }
};

}  // namespace fight
