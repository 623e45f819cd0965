// The demo scenario started through the host with its AI and the engine's own
// collision entries: a Panzer IV fires its main gun at a Sherman and a barrage
// falls round the Sherman, and the AI library is told of both and has the
// damage to apply; a shell step through a wall of the demo stops there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/SarvathAI.h"
#include "ai/combat/HitReports.h"
#include "ai/core/InstallPaths.h"
#include "devtools/demodata/DamagePictureWriter.h"
#include "devtools/demodata/DemoModels.h"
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
#include "engine/host/sim/PlayerCamera.h"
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
    ASSERT_TRUE(writeDemoModels((game / "NORMANDY_OBJ").string()));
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
  static constexpr int kDemoWallX = 40, kDemoWallY = 70;  // the demo landscape's stone wall
  // A few frames: the player vehicle's step places the camera (or, with that
  // step switched off, the test in its place), the render transforms what it sees.
  void cameraFrames(vxMovingObject* placeFor = nullptr) {
    for (int frame = 0; frame < 3; ++frame) {
      if (placeFor) vxNeighbour(hostNeighbours.vehicles.placePlayerCamera, static_cast<void*>(placeFor), 0, 0);
      _vxDisplayRender(dc);
    }
  }
  // The AI has a moved vehicle there too, or the vehicle step would put it
  // back where the AI has it.
  static void holdWhereTheAIHasIt(vxMovingObject* m, int unit) {
    VehicleState* drive = vxVehicleStateOf(m);
    ASSERT_NE(drive, nullptr);
    drive->lastAiX = m->tileX * kOneE2E - (m->subX >> 6);
    drive->lastAiY = m->tileY * kOneE2E + (m->subY >> 6);
    if (TUnit* t = vxUnitRecord(unit))
      vxStoreUnitMotion(unit, drive->lastAiX, drive->lastAiY, m->height >> 6, t->Heading, t->GunElevation,
                        t->TurretAngle);
  }
  // Moves the player's vehicle two tiles off the first object of a tile, to
  // the side from which the camera has it in front; that object, or null.
  ScapeActor* standOff(vxMovingObject* player, int unit, int tileX, int tileY) {
    for (auto [ox, oy] : {std::pair{0, 2}, std::pair{0, -2}}) {
      vxMoveUnitActorTiles(player, tileX + ox - player->tileX, tileY + oy - player->tileY);
      player->subX = player->subY = 0;
      player->height = vxScapeGetHeight(player->tileX, player->tileY, 0, 0, 0);
      vxPlaceMovingObject(player);
      holdWhereTheAIHasIt(player, unit);
      cameraFrames();
      ViewCell* cell = vxViewCellOfTile(tileX, tileY);
      ScapeActor* object = cell ? cell->actors[0].get() : nullptr;
      if (object && object->parts.get()->viewVertices.get()[0].y > 64) return object;
    }
    return nullptr;
  }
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
  holdWhereTheAIHasIt(target, sherman);
  // The camera behind the Panzer, and with it the viewer transform the shell
  // flies in, as the switched-off driving step would place it.
  cameraFrames(shooter);
  ASSERT_EQ(playerCamera.placed, 1);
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
  // Count the shell paths that reach the damage model from the landscape
  // trace, and the Sherman's polygons the installed face test found crossed.
  int traced = 0, crossed = 0;
  const auto box = scapeNeighbours.collideBoxObject;
  ASSERT_TRUE(box);
  scapeNeighbours.collideBoxObject = [&](ScapeActor* actor, const FixVector* a, const FixVector* b, int32_t oneSided,
                                         FixVector* hit) {
    const bool crossing = box(actor, a, b, oneSided, hit);
    crossed += crossing && actor == target->actor.get();
    return crossing;
  };
  const auto damageTank = scapeNeighbours.damageTank;
  scapeNeighbours.damageTank = [&](const FixVector* p, const FixVector* a, ScapeActor* actor, int32_t mode,
                                   ScapeActor* firing, int32_t tx, int32_t ty, int32_t sx, int32_t sy, float d) {
    const int32_t hit = damageTank(p, a, actor, mode, firing, tx, ty, sx, sy, d);
    traced += hit != 0 && actor == target->actor.get();
    return hit;
  };
  vxUpdateVehicleWeapons(shooter, panzer);
  scapeNeighbours.damageTank = damageTank;
  scapeNeighbours.collideBoxObject = box;
  EXPECT_EQ(u->SlotState[0], 6);
  EXPECT_GE(crossed, 1) << "the shell crossed the Sherman's faces";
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

TEST_F(FightDemo, EngineStartFillsEveryCollisionEntry) {
  ScapeNeighbours& n = scapeNeighbours;
  n.collideBoxObject = nullptr;
  n.collideVertexArea = nullptr;
  n.collideActorObjects = nullptr;
  n.findPartChain = nullptr;
  n.damageTank = nullptr;
  n.vehiclesInRect = nullptr;
  ASSERT_TRUE(start());
  EXPECT_TRUE(n.collideBoxObject);
  EXPECT_TRUE(n.collideVertexArea);
  EXPECT_TRUE(n.collideActorObjects);
  EXPECT_TRUE(n.findPartChain);
  EXPECT_TRUE(n.damageTank);
  EXPECT_TRUE(n.vehiclesInRect);
  // Every unit type of the demo finds its own model, named after the type.
  for (int u = 0; u < kUnitCount; ++u) {
    const char* type = vxUnitTypeName(u, nullptr);
    if (vxUnitState(u) != 1 || !type) continue;
    EXPECT_TRUE(plat::fileExists(engineHost.modelFolder + type + ".vxf")) << type;
  }
}

TEST_F(FightDemo, AShellThroughAWallIsStoppedByIt) {
  ASSERT_TRUE(start());
  engineHost.holdCount = 0;
  const int panzer = unitOfType("PzIVH");
  ASSERT_GE(panzer, 0);
  vxMovingObject* shooter = objectOf(panzer);
  ASSERT_NE(shooter, nullptr);
  ScapeActor* wall = standOff(shooter, panzer, kDemoWallX, kDemoWallY);
  ASSERT_NE(wall, nullptr) << "the camera sees the wall two tiles off";
  ASSERT_STREQ(wall->model->object(0).name, "WAWALL");
  EXPECT_EQ(playerCamera.placed, 1) << "the frame's driving step placed the camera";

  int seen = 0, stopped = 0;
  ScapeNeighbours& n = scapeNeighbours;
  const auto area = n.collideVertexArea;
  n.collideVertexArea = [&](ScapeActor* o, const FixVector* a, const FixVector* b, int32_t x, int32_t y, int32_t slot,
                            int32_t state) {
    const int32_t r = area(o, a, b, x, y, slot, state);
    seen += o == wall && r >= 100;
    return r;
  };
  const auto respond = n.collideActorObjects;
  n.collideActorObjects = [&](ScapeActor* f, ScapeActor* o, const FixVector* p0, const FixVector* p1, int32_t x,
                              int32_t y, int32_t slot, int32_t flag) {
    const int32_t r = respond(f, o, p0, p1, x, y, slot, flag);
    stopped += o == wall && r != 0;
    return r;
  };
  // One step of the Panzer's shell in the viewer's frame, ending inside the
  // wall: the demo's slope buries the wall's foot, so a flight from the
  // Panzer meets the ground first.
  const ActorPart* part = wall->parts.get();
  int64_t sum[3] = {};
  for (int k = 0; k < 8; ++k) sum[0] += part->hitBox[k].x, sum[1] += part->hitBox[k].y, sum[2] += part->hitBox[k].z;
  // Half way up the lower course: the box's middle is the edge between courses.
  const FixVector a{Fixed(sum[0] / 8), Fixed(sum[1] / 8), Fixed(sum[2] / 8 - kOneE2E)};
  // The step before came from the Panzer's side of the wall.
  const Fixed towardPanzer = shooter->actor->parts.get()->hitBox[0].y < a.y ? -0x18000 : 0x18000;
  const FixVector b{a.x, a.y + towardPanzer, a.z};
  int32_t coverage = -1;
  ScapeActor* hit = vxShotHitsLandscape(shooter->actor.get(), &a, &a, &b, kDemoWallX, kDemoWallY, 0, 0, 1, &coverage);
  n.collideVertexArea = area;
  n.collideActorObjects = respond;
  EXPECT_GT(seen, 0) << "the segment crossed the wall's opaque texels with a wall's strength";
  EXPECT_EQ(stopped, 1) << "the wall's response stopped the shell";
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit, vxViewCellOfTile(kDemoWallX, kDemoWallY)->actors[0].get()) << "the wall, or its damaged copy";
  // Beside the wall the same step flies on.
  const FixVector aside{a.x, a.y + 4 * towardPanzer, a.z}, asideBack{aside.x, aside.y + towardPanzer, aside.z};
  EXPECT_EQ(vxShotHitsLandscape(shooter->actor.get(), &aside, &aside, &asideBack, kDemoWallX, kDemoWallY, 0, 0, 1,
                                &coverage),
            nullptr);

  // The camera placed a viewer; a released scenario leaves none behind, so the
  // next one's shells fly in the frame its render uses until the camera is placed.
  EXPECT_NE(std::memcmp(&viewerMatrix, &kIdentityViewer, sizeof viewerMatrix), 0);
  _vxReleaseRender();
  EXPECT_EQ(std::memcmp(&viewerMatrix, &kIdentityViewer, sizeof viewerMatrix), 0);
}

}  // namespace
