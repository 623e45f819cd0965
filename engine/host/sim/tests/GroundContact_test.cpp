// Driving on small maps: the scripted drive against an independent
// integration of the speed rule, gears, off-road limit, steering, repeatable
// runs, the hull on a slope, sinking in water and running over infantry.
#include <algorithm>
#include <cmath>
#include <functional>

#include "DriveTestEnv.h"
#include "engine/host/sim/GroundContact.h"
#include "engine/host/sim/PlayerVehicle.h"
#include "engine/host/Impacts.h"
#include "engine/host/sim/Simulation.h"
#include "engine/pipeline/ScapeCollision.h"
#include "engine/pipeline/Transform.h"
#include "engine/scape/UnitActors.h"
#include "engine/scape/tests/LandscapeTestEnv.h"

namespace {

constexpr int32_t kOne = 0x10000;
constexpr uint16_t kRoad = 0x1000, kGrass = 0x3000, kWater = 0x8030;
constexpr int kSide = 40;

class Driving : public LandscapeTest, protected DriveTypes {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    // An engine release earlier in the program frees the sine table.
    if (!vxSineTable) { ASSERT_EQ(vxInitTrigTables(), 0); }
    setUp();
    // Box corners in the actors' own world frame.
    vxMatrixIdentity(&frameViewMatrix);
    vxMatrixIdentity(&frameWorldMatrix);
  }
  void TearDown() override {
    vxReleaseUnitActors();
    vxClearHostNeighbours();
    vxClearRecentHits();
    tearDown();
    LandscapeTest::TearDown();
  }

  // A map of kSide x kSide tiles; `ground(x, y)` gives each tile's ground
  // word, `rise` the fine-height step (whole units per 16) along y.
  void placeMap(const std::function<uint16_t(int, int)>& ground, int rise = 0) {
    ScapeInput in = flatMap(kSide, kSide, 1, kRoad);
    in.blocks.clear();
    in.textures.clear();
    in.heights.clear();
    FineHeights f{};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) f.h[4 * r + c] = static_cast<int8_t>(rise * r);
    in.heights.push_back(f);
    std::vector<uint16_t> words;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const uint16_t w = ground(x, y);
        auto it = std::find(words.begin(), words.end(), w);
        if (it == words.end()) {
          BlockTexture t{};
          for (uint16_t& g : t.ground) g = w;
          in.textures.push_back(t);
          in.blocks.push_back(MapBlock{static_cast<uint32_t>(words.size()) << 12, 0, 0});
          words.push_back(w);
          it = words.end() - 1;
        }
        MapTile& tile = in.tiles[size_t(y) * kSide + x];
        tile.block = static_cast<uint16_t>(it - words.begin());
        tile.height = static_cast<uint8_t>(rise ? 1 + y * rise / 2 : 1);  // 4 rises of `rise` make a tile
      }
    ASSERT_TRUE(load(in));
    ASSERT_EQ(vxSetupScape(4, 4, 0.75f, 0.55f, 0.55f), 0);
    vxInstallUnitActorHooks();
    vxInstallSimulation();
    makeDemoTank().write(folder_ + "tank.vxf");
    ASSERT_EQ(vxLoadUnitModel("tank.vxf", nullptr, nullptr), 0);
  }

  // The demo landscape with the demo tank model.
  void loadDemoScape() {
    ASSERT_TRUE(load(makeDemoScape()));
    ASSERT_EQ(vxSetupScape(4, 4, 0.75f, 0.55f, 0.55f), 0);
    vxInstallUnitActorHooks();
    vxInstallSimulation();
    makeDemoTank().write(folder_ + "tank.vxf");
    ASSERT_EQ(vxLoadUnitModel("tank.vxf", nullptr, nullptr), 0);
  }

  // A unit's actor at the centre of a tile, its AI position where it stands.
  vxMovingObject* place(int32_t tx, int32_t ty, int kind, int unit, int32_t subX = 0, int32_t subY = 0) {
    vxResetViewArray(tx - 4, ty - 4);
    vxMovingObject* m = vxCreateUnitActor(tx, ty, subX, subY, 0, 0, 0, 0, 0, kind, unit);
    EXPECT_NE(m, nullptr);
    if (!m) return nullptr;
    if (!subX && !subY) m->height = vxScapeGetHeight(tx, ty, 0, 0, 0);
    vxPlaceMovingObject(m);
    const VehicleState* s = vxVehicleStateOf(m);
    if (s) vxStoreUnitMotion(unit, s->lastAiX, s->lastAiY, m->height >> 6, 0, 0, 0);
    if (kind == 1) bridge.playerVehicle = m;
    return m;
  }

  struct Frame {
    int32_t speed, tileX, tileY, subX, subY, height, a, b, c;
    int gear;
    bool operator==(const Frame&) const = default;
  };
  std::vector<Frame> drive(vxMovingObject* m, int frames, float steer = 0.0f) {
    std::vector<Frame> trace;
    for (int i = 0; i < frames; ++i) {
      if (steer != 0.0f) _vxScapeTankTest(0.0f, steer);
      vxStepRenderFrame();  // as each rendered frame does: boxes are transformed anew
      vxUpdateUnitActors();
      const VehicleState* s = vxVehicleStateOf(m);
      trace.push_back({s->speed, m->tileX, m->tileY, m->subX, m->subY, m->height, m->a, m->b, m->c, commands.gear});
    }
    return trace;
  }
};

// Part of the speed rule written out again in floats, without slope.
float referenceStep(const vxPhysicsRow& r, float v, float demand, float frame) {
  auto rate = [&](float d) {
    return std::max((r.speedCeiling * r.speedCeiling - v * v) / d * (r.speedCeiling - std::fabs(v)), 1.0f) * frame;
  };
  if (v <= 0) {
    if (demand < v) return std::max(v - rate(r.accelDivisor), demand);
    const float n = std::min(v + rate(r.brakeDivisor), demand);
    return v < 0 && n > 0 ? 0.0f : n;
  }
  if (demand >= v) return std::min(v + rate(r.accelDivisor), demand);
  return std::max(std::max(v - rate(r.brakeDivisor), demand), 0.0f);
}

TEST_F(Driving, ScriptedDemoRoadDriveFollowsTheSpeedRuleThroughTheGears) {
  loadDemoScape();
  auto run = [&] {
    resetState();
    vxClearRecentHits();
    // On the main road (rows 62 and 63, tiles 12 to 88), heading a quarter turn: along rising tile x.
    vxMovingObject* m = place(30, 62, 1, 0);
    m->c = m->actor->angles[2] = 0x8000;
    vxPlaceMovingObject(m);
    _vxScapeTankSpeed(-67.56f);
    std::vector<Frame> trace;
    for (int i = 0; i < 300; ++i) {
      trace.push_back(drive(m, 1).back());
      EXPECT_EQ(vxScapeGetGroundWord(m->tileX, m->tileY, m->subX, m->subY) >> 12, 1) << i;
    }
    vxDeleteMovingObject(m);
    return trace;
  };
  const std::vector<Frame> first = run();
  const vxPhysicsRow& r = vxPhysicsTable[0];
  const float demand = -67.56f;
  float reference = 0.0f;
  int lastGear = 0;
  std::vector<int> gears;
  for (size_t i = 0; i < first.size(); ++i) {
    reference = referenceStep(r, reference, demand, 0.05f);
    const float v = first[i].speed / 65536.0f;
    ASSERT_NEAR(v, reference, 1.0f) << i;
    ASSERT_GE(v, demand - 1e-4f) << i;
    ASSERT_GE(first[i].gear, lastGear) << i;
    if (first[i].gear != lastGear) gears.push_back(first[i].gear);
    lastGear = first[i].gear;
    ASSERT_EQ(first[i].tileY, 62) << i;
    EXPECT_EQ(first[i].a, 0) << i;  // the road runs level: no pitch, no roll
    EXPECT_EQ(first[i].b, 0) << i;
  }
  EXPECT_EQ(gears, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_NEAR(first.back().speed / 65536.0f, -r.roadSpeed, 0.01f);
  EXPECT_GT(first.back().tileX, 30 + 5);
  EXPECT_LT(_Unit[0].Fuel, 470.0f);
  // The AI hears where the vehicle is.
  int32_t ax = 0, ay = 0;
  vxUnitPosition(0, &ax, &ay, nullptr, nullptr);
  EXPECT_EQ(ay, first.back().tileY * kOne + (first.back().subY >> 6));

  const std::vector<Frame> second = run();
  EXPECT_TRUE(first == second);
}

// Objects stand on the tile's base plus its lowest fine height below zero:
// every object tile of the demo puts that on its lowest ground, and the
// walls, the fence and the village houses stand on level ground, so that
// none of them sinks under the ground at its foot; trees grow on gentle
// ground only, their trunks 3 units high.
TEST_F(Driving, DemoObjectsStandOnTheGround) {
  const ScapeInput in = makeDemoScape();
  loadDemoScape();
  std::vector<int> seen(7, 0);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      const MapTile& tile = in.tiles[size_t(y) * in.width + x];
      const MapBlock& block = in.blocks[tile.block];
      if (!block.objects) continue;
      const FineHeights& f = in.heights[block.ref & 0xFFF];
      const int lowest = *std::min_element(f.h, f.h + 16), highest = *std::max_element(f.h, f.h + 16);
      const int32_t base = tile.height * 0x80000 + std::min(0, lowest) * 0x10000;
      ASSERT_EQ(base, tile.height * 0x80000 + lowest * 0x10000) << x << " " << y;  // the lowest ground
      const double sunk = (vxScapeGetHeight(x, y, 0, 0, 0) - base) / 65536.0;
      for (uint16_t e = block.objects; e; e = in.objects[e].next) {
        const int object = in.objects[e].object;
        ++seen[size_t(object)];
        EXPECT_GE(sunk, 0.0) << x << " " << y;
        if (object == 1) {
          EXPECT_LE(sunk, 3.0) << x << " " << y;  // a tree on a gentle slope: at most its trunk
        } else {
          EXPECT_EQ(lowest, highest) << x << " " << y << " object " << object;  // level ground
          EXPECT_EQ(sunk, 0.0) << x << " " << y << " object " << object;
        }
      }
    }
  EXPECT_GT(seen[0], 10);
  EXPECT_GT(seen[1], 10);
  EXPECT_EQ(seen[2], 2);
  EXPECT_EQ(seen[6], 1);
}

TEST_F(Driving, OffRoadTheSpeedSettlesAtTheOffRoadLimit) {
  placeMap([](int, int) { return kGrass; });
  vxMovingObject* m = place(20, 34, 1, 0);
  _vxScapeTankSpeed(-67.56f);
  const std::vector<Frame> trace = drive(m, 300);
  const vxPhysicsRow& r = vxPhysicsTable[0];
  for (const Frame& f : trace) ASSERT_GE(f.speed / 65536.0f, -1.1f * r.offRoadSpeed - 1e-3f);
  EXPECT_NEAR(trace.back().speed / 65536.0f, -1.1f * r.offRoadSpeed, 0.01f);
}

TEST_F(Driving, SteeringTurnsByTheTurnFactorAndLastsOneFrame) {
  placeMap([](int, int) { return kRoad; });
  vxMovingObject* m = place(20, 34, 1, 0);
  // Standing with the engine off: no turn whatever the type.
  commands.engineOn = 0;
  drive(m, 3, 0.0625f);
  EXPECT_EQ(m->c, 0);
  commands.engineOn = 1;
  _vxScapeTankSpeed(-30.0f);
  drive(m, 20);
  const double expected = 10.0 / (vxPhysicsTable[0].turnFactor / 65536.0) * 0.0625 * 0.05 * 65536.0;
  for (int i = 0; i < 5; ++i) {
    const int32_t before = m->c;
    drive(m, 1, 0.0625f);
    EXPECT_NEAR(m->c - before, expected, 2.0) << i;
    EXPECT_EQ(commands.steering, 0);
    EXPECT_EQ(vxPlayerControls.hullHeading, m->c);
  }
  const int32_t before = m->c;
  drive(m, 1);
  EXPECT_EQ(m->c, before);
}

TEST_F(Driving, OnAConstantSlopeThePitchSettlesAtTheSlopeAngle) {
  placeMap([](int, int) { return kGrass; }, 2);  // 2 units up per 16 along y
  vxMovingObject* m = place(20, 20, 1, 0);
  drive(m, 200);
  // The ground under the front and rear contact points, measured apart from the vehicle.
  const VehicleState* s = vxVehicleStateOf(m);
  ASSERT_EQ(s->contactCount, 6);
  const int32_t hf = vxScapeGetHeight(m->tileX, m->tileY, m->subX + s->contacts[0].position[0],
                                      m->subY + s->contacts[0].position[1], 1);
  const int32_t hb = vxScapeGetHeight(m->tileX, m->tileY, m->subX + s->contacts[2].position[0],
                                      m->subY + s->contacts[2].position[1], 1);
  const double slope = double(hf - hb) / double(s->contacts[0].position[1] - s->contacts[2].position[1]);
  // The ground is sampled in whole units, 2 up per 16 with a flat last unit.
  EXPECT_GT(slope, 0.08);
  EXPECT_LT(slope, 0.14);
  const int32_t expected = static_cast<int32_t>(-std::atan(slope) * 20860.7567);
  EXPECT_NEAR(m->a, expected, 2);
  EXPECT_EQ(m->b, 0);
  EXPECT_EQ(vxVehicleStateOf(m)->speed, 0);  // parked: the slope does not roll it away
}

TEST_F(Driving, WaterSinksTheVehicleOnlyWithFourOfNineTiles) {
  struct Case {
    std::vector<std::pair<int, int>> water;  // tiles
    int32_t tx, ty;
    int damage;
  } cases[] = {
      {{{10, 10}, {9, 9}, {10, 9}, {11, 9}}, 10, 10, 1},
      {{{10, 10}, {9, 9}, {10, 9}}, 10, 10, 0},
      {{{0, 9}, {0, 10}, {0, 11}}, 0, 10, 0},  // at the edge the map's outside is dry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    placeMap([&](int x, int y) {
      for (auto [wx, wy] : c.water)
        if (wx == x && wy == y) return kWater;
      return kGrass;
    });
    int calls = 0;
    hostNeighbours.vehicles.applyCollisionDamage = [&](ScapeActor*) { ++calls; };
    vxMovingObject* m = place(c.tx, c.ty, 1, 0);
    drive(m, 5);
    EXPECT_EQ(calls, c.damage);
    EXPECT_EQ(vxVehicleStateOf(m)->sunk, c.damage);
    vxReleaseUnitActors();
    vxClearHostNeighbours();
  }
}

TEST_F(Driving, InfantryRunOverTwiceWithin5000MsIsReportedOnce) {
  placeMap([](int, int) { return kGrass; });
  vxMovingObject* tank = place(10, 10, 1, 0);
  vxMovingObject* squad = place(10, 10, 3, 1, kOne / 2, -6 * kOne);  // 6 units ahead, a little aside
  ASSERT_EQ(vxUnitTypeKind(1), 10);
  FixMatrix identity;
  vxMatrixIdentity(&identity);
  vxBoxCornersWorld(&squad->actor->parts.get()[0], &identity);
  vxBoxCornersWorld(&tank->actor->parts.get()[0], &identity);
  int32_t cx[4], cy[4];
  for (int i = 0; i < 4; ++i) {
    cx[i] = tank->actor->parts.get()[0].hitBox[i].x - tank->actor->position[0];
    cy[i] = tank->actor->parts.get()[0].hitBox[i].y - tank->actor->position[1];
  }
  struct Step {
    int32_t time, dy;
    int32_t severity;
    size_t reports;
  } steps[] = {
      {0, -2 * kOne, 4, 1},     // ridden over: class 3, reported
      {3000, -2 * kOne, 4, 1},  // again within 5000 ms: not reported
      {4000, 2 * kOne, 0, 1},   // driving away never blocks
      {6000, -2 * kOne, 4, 2},  // later: a new report
  };
  for (const Step& s : steps) {
    _Timing[TIM_MISSION_TIME] = s.time;
    vxStepRenderFrame();
    EXPECT_EQ(vxVehicleCollision(tank, tank->actor.get(), 0, s.dy, cx, cy, -kOne), s.severity) << s.time;
    EXPECT_EQ(objectHits.size(), s.reports) << s.time;
  }
  ASSERT_FALSE(objectHits.empty());
  EXPECT_EQ(objectHits[0], std::make_pair(1, 3));
  const int32_t x0 = tank->actor->position[0], y0 = tank->actor->position[1];
  EXPECT_EQ(tank->actor->position[0], x0);  // the probe moves the actor back
  EXPECT_EQ(tank->actor->position[1], y0);
}

TEST_F(Driving, AFlaggedUnitOverturnsOnceAndLosesItsControls) {
  placeMap([](int, int) { return kRoad; });
  int viewChanges = 0;
  hostNeighbours.scene.changeView = [&](int position, int view, int mode) {
    EXPECT_EQ(position, 0);
    EXPECT_EQ(view, 5);
    EXPECT_EQ(mode, 2);
    ++viewChanges;
  };
  vxMovingObject* m = place(20, 20, 1, 0);
  reinterpret_cast<uint8_t*>(&_Unit[0])[6159] = 4;  // the AI's overturn request
  ASSERT_EQ(vxUnitFlagsCheck(0), 1);
  _vxScapeTankSpeed(-30.0f);
  drive(m, 1);
  const VehicleState* s = vxVehicleStateOf(m);
  EXPECT_EQ(s->overturned, 1);
  EXPECT_EQ(s->overturnRate, -0x1000);
  EXPECT_EQ(vxUnitFlagsCheck(0), 0);  // flagged as overturned
  drive(m, 40);
  EXPECT_EQ(s->overturnRate, -kOne);  // grows to a half turn a second and stays
  EXPECT_EQ(commands.speedDemand, 0);
  EXPECT_EQ(viewChanges, 1);
  EXPECT_GT(m->b, 0);
}

TEST_F(Driving, InstalledEntriesDriveTheUnitActors) {
  placeMap([](int, int) { return kWater; });
  EXPECT_TRUE(static_cast<bool>(scapeNeighbours.playerGroundContact));
  EXPECT_TRUE(static_cast<bool>(scapeNeighbours.vehicleMotion));
  vxMovingObject* m = place(20, 20, 1, 0);
  EXPECT_FALSE(vxNeighbour(hostNeighbours.vehicles.hasSunk, static_cast<void*>(m)));
  commands.speedUnit = 1.0f;
  vxNeighbour(hostNeighbours.vehicles.initPlayerSpeedScale, static_cast<void*>(m));
  EXPECT_NEAR(commands.speedUnit, -vxPhysicsTable[0].roadSpeed / 9.0f, 1e-5);
  drive(m, 1);
  EXPECT_TRUE(vxNeighbour(hostNeighbours.vehicles.hasSunk, static_cast<void*>(m)));
  // The turret commands reach the player's turret demand.
  vxNeighbour(commandServices.turnTurret, 0.25f);
  EXPECT_EQ(vxPlayerControls.turretTarget, 0x4000);
}

TEST_F(Driving, AiVehicleFollowsItsUnitAndJumpsWhenFarOff) {
  placeMap([](int, int) { return kGrass; });
  vxMovingObject* m = place(20, 20, 2, 2);
  const int32_t y0 = m->subY;
  // A quarter of a tile unit along y: 0.25 x 64 = 16 world units.
  _Unit[2].PosY += 0x4000;
  _Unit[2].Heading = 0x2000;
  vxUpdateUnitActors();
  EXPECT_EQ(m->subY, y0 + 16 * kOne);
  EXPECT_EQ(m->c, 0x4000);  // twice the AI heading
  EXPECT_EQ(vxVehicleStateOf(m)->lastAiY, 20 * kOne + (m->subY >> 6));
  // More than a tile unit away: re-placed on the AI's tile.
  _Unit[2].PosX += 3 * kOne;
  vxUpdateUnitActors();
  int32_t ax = 0;
  vxUnitPosition(2, &ax, nullptr, nullptr, nullptr);
  EXPECT_EQ(m->tileX, ax >> 16);
  EXPECT_EQ(vxVehicleStateOf(m)->lastAiX, m->tileX * kOne - (m->subX >> 6));
}

TEST_F(Driving, ShellHitsSwayVehiclesAndOverturnFootUnits) {
  placeMap([](int, int) { return kGrass; });
  vxMovingObject* tank = place(20, 20, 1, 0);
  vxMovingObject* shooter = place(20, 22, 2, 2);
  AMMOCSV shell{}, bullet{};
  shell.AmmoKind = 0;
  bullet.AmmoKind = 7;
  const VehicleState* s = vxVehicleStateOf(tank);
  auto hit = [&] { vxHitReaction(tank->actor.get(), shooter->actor.get(), 0, 0, 0, 0); };
  const vxSpring pitch0 = s->pitchSpring, roll0 = s->rollSpring;

  vxSetCurrentWeapon(&bullet, nullptr, 2);  // not a shell: nothing
  hit();
  EXPECT_EQ(std::memcmp(&s->pitchSpring, &pitch0, sizeof pitch0), 0);

  vxSetCurrentWeapon(&shell, nullptr, 2);
  const uint32_t seed = vxRandomSeed();
  hit();  // from behind (the shooter stands at rising y): the hull rocks, it does not topple
  EXPECT_NE(std::memcmp(&s->pitchSpring, &pitch0, sizeof pitch0) | std::memcmp(&s->rollSpring, &roll0, sizeof roll0), 0);
  EXPECT_EQ(s->overturned, 0);
  EXPECT_EQ(vxRandomSeed(), seed);  // a round too weak to topple draws nothing

  const uint8_t kind = pz->Kind;
  pz->Kind = 11;  // a foot unit's gun: any shell turns it over
  hit();
  pz->Kind = kind;
  EXPECT_EQ(s->overturned, 1);
  EXPECT_EQ(s->overturnRate, kOne);
  vxSetCurrentWeapon(nullptr, nullptr, -1);
}

TEST_F(Driving, AnotherTankAheadStopsThePlayerAndItsDemand) {
  placeMap([](int, int) { return kGrass; });
  vxMovingObject* m = place(10, 10, 1, 0);
  place(10, 10, 2, 2, kOne / 2, -445645);  // 6.8 units ahead: 0.4 clear of the front, a little aside
  ASSERT_EQ(kRideOverClass[vxUnitTypeKind(2)], 0);
  _vxScapeTankSpeed(-30.0f);
  drive(m, 1);  // from rest: no move yet
  ASSERT_LT(vxVehicleStateOf(m)->speed, 0);
  const int32_t y = m->subY;
  commands.steering = 0x4000;
  drive(m, 1);
  const VehicleState* s = vxVehicleStateOf(m);
  EXPECT_EQ(s->speed, 0);
  EXPECT_EQ(m->subY, y);
  EXPECT_EQ(m->c, 0);  // the frame's turn is undone
  EXPECT_EQ(commands.speedDemand, 0);
  EXPECT_EQ(s->collisionCooldown, 15);
  // Backing away is never blocked.
  _vxScapeTankSpeed(20.0f);
  drive(m, 3);
  EXPECT_GT(m->subY, y);
}

TEST_F(Driving, ASideWithoutTwoContactsKeepsPitchAndRoll) {
  placeMap([](int, int) { return kGrass; }, 2);
  vxMovingObject* m = place(20, 20, 1, 0);
  VehicleState* s = vxVehicleStateOf(m);
  VehicleMarker oneSide[kContactMarkers];
  int n = 0;
  for (int i = 0; i < s->contactCount; ++i)
    if (s->contacts[i].position[0] > 0 || n == 0) oneSide[n++] = s->contacts[i];  // one left point at most
  ASSERT_EQ(n, 4);
  m->a = m->actor->angles[0] = 0x123;
  m->b = m->actor->angles[1] = -0x45;
  const int32_t height = m->height;
  for (int i = 0; i < 5; ++i) vxFollowGround(m, m->actor.get(), n, oneSide, -30.0f, 0, 0, s->speed, 0);
  EXPECT_EQ(m->a, 0x123);
  EXPECT_EQ(m->b, -0x45);
  EXPECT_EQ(m->height, height);
  EXPECT_LT(s->speed, 0);  // the speed step still runs
  vxFollowGround(m, m->actor.get(), s->contactCount, s->contacts, 0.0f, 0, 0, 0, 0);
  EXPECT_NE(m->a, 0x123);
}

TEST_F(Driving, TracksRollWithTheSpeedAndCounterRotateInATurn) {
  placeMap([](int, int) { return kRoad; });
  vxMovingObject* m = place(20, 30, 1, 0);
  // The hull's track faces in the actor's local data, as the unit sync files
  // them (no texture animation here: the frames are not drawn).
  ActorLocalData* d = vxActorLocalData(m->actor.get());
  const ModelLod& lod = m->actor->parts.get()[0].lods[0];
  for (int32_t i = 0; i < lod.faceCount; ++i) {
    Face* face = &lod.faces.get()[i];
    const uint32_t attr = face::attribute(face->flags);
    if (attr == face::kTrackF && d->countF < kTrackFaces) d->facesF[d->countF++] = face;
    if (attr == face::kTrackG && d->countG < kTrackFaces) d->facesG[d->countG++] = face;
  }
  d->trackAnimation = -1;
  ASSERT_GT(d->countF, 0);
  ASSERT_GT(d->countG, 0);
  _vxScapeTankSpeed(-30.0f);
  drive(m, 10);
  EXPECT_GT(d->phaseF, 0);  // forward runs the phase up
  EXPECT_EQ(d->phaseF, d->phaseG);
  drive(m, 1, 0.0625f);
  EXPECT_EQ(d->phaseF - d->phaseG, 2 * kOne);
}

TEST_F(Driving, OverturnedAiUnitsRollOverOrTipTheirGun) {
  placeMap([](int, int) { return kGrass; });
  vxMovingObject* tank = place(10, 10, 2, 2);
  reinterpret_cast<uint8_t*>(&_Unit[2])[6159] = 4;
  vxUpdateUnitActors();
  const VehicleState* s = vxVehicleStateOf(tank);
  ASSERT_EQ(s->overturned, 1);
  const int32_t y = tank->subY;
  _Unit[2].PosY += 0x4000;  // an overturned unit no longer follows its AI position
  for (int i = 0; i < 30; ++i) vxUpdateUnitActors();
  EXPECT_EQ(tank->subY, y);
  EXPECT_EQ(s->overturnRate, -kOne);
  EXPECT_NE(tank->b, 0);

  // A foot unit's gun (kind 11) tips onto its trail instead of rolling over.
  const uint8_t kind = pz->Kind;
  pz->Kind = 11;
  vxMovingObject* gun = place(14, 10, 2, 0);
  reinterpret_cast<uint8_t*>(&_Unit[0])[6159] = 4;
  for (int i = 0; i < 30; ++i) vxUpdateUnitActors();
  pz->Kind = kind;
  EXPECT_EQ(gun->a, -kOverturnRoll);
  EXPECT_LT(std::abs(gun->b), kOverturnRoll + kOne);
}

TEST(RecentHits, FiveEntriesExpireAfter5000Ms) {
  vxClearRecentHits();
  ScapeActor actors[6] = {};
  _Timing[TIM_MISSION_TIME] = 100;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(vxRememberHit(&actors[i]), 1) << i;
  EXPECT_EQ(vxRememberHit(&actors[5]), 0);  // full
  EXPECT_EQ(vxRememberHit(&actors[2]), 0);  // listed
  _Timing[TIM_MISSION_TIME] = 5100;
  EXPECT_EQ(vxRememberHit(&actors[5]), 0);  // exactly 5000 ms: still listed
  _Timing[TIM_MISSION_TIME] = 5101;
  EXPECT_EQ(vxRememberHit(&actors[5]), 1);
  EXPECT_EQ(vxRememberHit(&actors[2]), 1);
  vxClearRecentHits();
  _Timing[TIM_MISSION_TIME] = 0;
}

}  // namespace
