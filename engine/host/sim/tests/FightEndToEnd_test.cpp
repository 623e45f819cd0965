// The demo scenario started through the host with its AI: a Panzer IV fires
// its main gun at a Sherman and a barrage falls round the Sherman, and the
// AI library is told of both and has the damage to apply.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/SarvathAI.h"
#include "ai/combat/HitReports.h"
#include "ai/core/InstallPaths.h"
#include "devtools/demodata/DamagePictureWriter.h"
#include "devtools/demodata/EngineDataWriter.h"
#include "devtools/demodata/ModelWriter.h"
#include "devtools/demodata/ScapeWriter.h"
#include "devtools/demodata/TextureLibWriter.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/host/EngineHost.h"
#include "engine/host/HalSettings.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/Impacts.h"
#include "engine/host/sim/PhysicsTable.h"
#include "engine/host/sim/TankDamage.h"
#include "engine/host/sim/TimedImpacts.h"
#include "engine/host/sim/WeaponMounts.h"
#include "engine/host/tests/HostTestEnv.h"
#include "engine/pipeline/ScapeCollision.h"
#include "engine/pipeline/ShotTrace.h"
#include "engine/scape/UnitActors.h"
#include "platform/window/Window.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kOneE2E = 0x10000;

struct Reports {
  static inline int shotHits = 0;
  static inline std::vector<std::array<uint32_t, 3>> pending;  // the target's words as each report arrived
  static inline int target = -1;
  static int shotHit(int t, int shooter) {
    if (t == target) ++shotHits;
    return _ShotHit(t, shooter);
  }
  static int objectHit(int t, OBJECTHIT* hit) {
    if (TUnit* u = vxUnitRecord(t); u && t == target)
      pending.push_back({u->PendingDamage[0], u->PendingDamage[1], u->PendingDamage[2]});
    return _ObjectHit(t, hit);
  }
};

class FightDemo : public ScratchInstall {
 protected:
  plat::DeviceContext* dc = nullptr;
  void SetUp() override {
    ScratchInstall::SetUp();
    const fs::path game = dir.path() / "game";
    fs::copy(testsupport::demoDataDir() / "target", game, fs::copy_options::recursive);
    fs::copy(testsupport::demoDataDir() / "source" / "UnitData", game / "UnitData", fs::copy_options::recursive);
    fs::remove(game / "DATA" / "BR_GAME.INI");
    fs::remove(game / "DATA" / "BR_MENUSYSTEM.INI");
    ASSERT_TRUE(writeEngineData(dir.file("game")));
    fs::create_directories(game / "SCENARIO" / "SCAPES");
    ASSERT_TRUE(writeScapeFiles(dir.file("game/SCENARIO/SCAPES"), "Demo", makeDemoScape()));
    fs::create_directories(game / "TEXTURE");
    ASSERT_TRUE(makeDemoTextureLib().write(dir.file("game/TEXTURE/Normandy1.tlb")));
    fs::create_directories(game / "NORMANDY_OBJ");
    for (const char* name : {"tiger3.vxf", "m4.vxf"})
      ASSERT_TRUE(makeDemoTank().write((game / "NORMANDY_OBJ" / name).string()));
    for (const char* name : {"infantryG.vxf", "gren.vxf", "rifle.vxf"})
      ASSERT_TRUE(makeDemoInfantry().write((game / "NORMANDY_OBJ" / name).string()));
    fs::create_directories(game / "DATA" / "DAMAGEPIC");
    ASSERT_TRUE(writeDemoDamagePictures((game / "DATA" / "DAMAGEPIC").string()));
    FreeDataDirs();
    renderSize = RenderSize{};
    engineHost = EngineHostState{};
    vxClearHostNeighbours();
    dc = plat::createMemoryDC(640, 480);
  }
  void TearDown() override {
    vxSetAIEntry("_ShotHit", nullptr);
    vxSetAIEntry("_ObjectHit", nullptr);
    if (engineHost.engineUp || engineScenario.scenarioStarted) _vxReleaseRender();
    vxClearHostNeighbours();
    plat::deleteMemoryDC(dc);
    ScratchInstall::TearDown();
  }
  bool start() {
    try {
      return _vxScapeStart(nullptr, "Demo", "Demo -Normandy -german -VariationA") != nullptr;
    } catch (const ProcessExit& e) {
      ADD_FAILURE() << "exit " << e.code;
      return false;
    }
  }
  static int unitOfType(const char* name) {
    for (int u = 0; u < kUnitCount; ++u) {
      const char* type = vxUnitTypeName(u, nullptr);
      if (vxUnitState(u) == 1 && type && std::string(type) == name) return u;
    }
    return -1;
  }
  static vxMovingObject* objectOf(int unit) { return static_cast<vxMovingObject*>(vxUnitMovingObject(unit)); }
  void watch(int target) {
    Reports::target = target;
    Reports::shotHits = 0;
    Reports::pending.clear();
    vxSetAIEntry("_ShotHit", reinterpret_cast<void*>(&Reports::shotHit));
    vxSetAIEntry("_ObjectHit", reinterpret_cast<void*>(&Reports::objectHit));
  }
};

TEST_F(FightDemo, APanzerFiresAtAShermanAndABarrageFallsRoundIt) {
  ASSERT_TRUE(start());
  // The Panzer (the player's) stays where the scenario put it: set down on the
  // hillside by the driving step, the rise ahead would shield the Sherman.
  scapeNeighbours.playerGroundContact = nullptr;
  engineHost.holdCount = 0;
  _vxDisplayRender(dc);  // one frame: actors placed and transformed
  const int panzer = unitOfType("PzIVH"), sherman = unitOfType("M4A1");
  ASSERT_GE(panzer, 0);
  ASSERT_GE(sherman, 0);
  vxMovingObject* shooter = objectOf(panzer);
  vxMovingObject* target = objectOf(sherman);
  ASSERT_NE(shooter, nullptr);
  ASSERT_NE(target, nullptr);
  const ActorLocalData* local = vxActorLocalData(target->actor.get());
  ASSERT_NE(local, nullptr);
  EXPECT_NE(local->picture.get(), nullptr) << "the Sherman's damage picture is loaded";
  EXPECT_EQ(local->pictureWidth, damagepic::kWidth);

  // The Sherman drives up to a tile in front of the Panzer, inside the view.
  vxMoveUnitActorTiles(target, shooter->tileX - target->tileX, shooter->tileY + 1 - target->tileY);
  target->subX = shooter->subX;
  target->subY = shooter->subY;
  target->height = shooter->height;
  vxPlaceMovingObject(target);
  // The AI has it there too, or the vehicle step would put it back where the AI has it.
  VehicleState* drive = vxVehicleStateOf(target);
  ASSERT_NE(drive, nullptr);
  drive->lastAiX = target->tileX * kOneE2E - (target->subX >> 6);
  drive->lastAiY = target->tileY * kOneE2E + (target->subY >> 6);
  if (TUnit* t = vxUnitRecord(sherman))
    vxStoreUnitMotion(sherman, drive->lastAiX, drive->lastAiY, target->height >> 6, t->Heading, t->GunElevation,
                      t->TurretAngle);
  _vxDisplayRender(dc);
  // The shell flies in the viewer's frame; with no camera placement yet the
  // viewer stands at the view's origin.
  vxMatrixIdentity(&viewerMatrix);
  // The main gun, laid by the weapon step, fires at the Sherman through the weapon-fire code.
  watch(sherman);
  TUnit* u = vxUnitRecord(panzer);
  u->SlotState[0] = 4;
  u->AimWord[0] = static_cast<int32_t>(0x80000000u | uint32_t(sherman));
  u->AimFlag[0] = 1;
  u->AimTimer[0] = u->LoadTime[0] = 0;
  // The AI's aim values for that target: the Sherman's map position, a unit above its ground.
  u->TurretAim[0] = target->tileX << 16 | (0xFFFF - target->subX + 0x200000) >> 6;
  u->TurretAim[1] = target->tileY << 16 | (target->subY + 0x200000) >> 6;
  u->TurretAim[2] = (target->height + kOneE2E) >> 6;
  vxUpdateVehicleWeapons(shooter, panzer);
  ASSERT_EQ(u->SlotState[0], 5);
  VehicleState* v = vxVehicleStateOf(shooter);
  ASSERT_NE(v, nullptr);
  v->gunElevation = v->gunElevationDemand;
  // Count the shell paths that reach the damage model from the landscape trace.
  int traced = 0;
  const auto damageTank = scapeNeighbours.damageTank;
  scapeNeighbours.damageTank = [&](const FixVector* p, const FixVector* a, ScapeActor* actor, int32_t mode,
                                   ScapeActor* firing, int32_t tx, int32_t ty, int32_t sx, int32_t sy, float d) {
    const int32_t hit = damageTank(p, a, actor, mode, firing, tx, ty, sx, sy, d);
    traced += hit != 0 && actor == target->actor.get();
    return hit;
  };
  // The face test of the landscape trace belongs to the object collision,
  // which reads the render's camera-space vertices; here the hull's hit box
  // alone decides, as it does for foot units.
  scapeNeighbours.collideBoxObject = [](ScapeActor*, const FixVector*, const FixVector*, int32_t, FixVector* hit) {
    *hit = FixVector{0, kOneE2E, 0};
    return true;
  };
  vxUpdateVehicleWeapons(shooter, panzer);
  scapeNeighbours.damageTank = damageTank;
  EXPECT_EQ(u->SlotState[0], 6);
  EXPECT_EQ(traced, 1) << "the round was traced into the Sherman";
  EXPECT_EQ(Reports::shotHits, 1) << "_ShotHit ran for the Sherman";
  ASSERT_FALSE(Reports::pending.empty()) << "an object hit reached the AI";
  const auto& words = Reports::pending.front();
  EXPECT_NE(words[0] | words[1] | words[2], 0u) << "the Sherman's pending damage words changed";

  // A barrage shell of the Panzer's falls on the Sherman's own tile; each
  // burst is reported, and one of the first few damages the running gear.
  watch(sherman);
  auto* he = static_cast<AMMOCSV*>(plat::arenaCalloc(sizeof(AMMOCSV)));
  he->AmmoKind = 1;
  he->Power = 30;
  he->SizeA = he->SizeB = he->Effect = he->EffectCopy = 5.0f;
  bool damaged = false;
  for (uint32_t seed = 1; seed <= 10 && !damaged; ++seed) {
    vxSeedRandom(seed);
    vxClearImpacts();
    timedImpacts[0] = {0, target->tileX, target->tileY, target->subX, target->subY, he, nullptr, 0, 1, panzer};
    _Timing[TIM_MISSION_TIME] += 1000;
    vxFireDueImpact();
    for (const auto& w : Reports::pending) damaged |= (w[0] | w[1] | w[2]) != 0;
  }
  EXPECT_FALSE(Reports::pending.empty()) << "the bursts were reported";
  EXPECT_TRUE(damaged) << "a burst damaged the Sherman";
  plat::arenaFree(he);
}

}  // namespace
