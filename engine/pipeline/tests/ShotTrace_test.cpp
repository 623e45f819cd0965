// Weapon fire and shot tracing over a flat map: trail steps, terrain hits,
// water, the aimed step, out-of-view direct hits and the gunner's sight.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/EngineState.h"
#include "engine/pipeline/ScapeCollision.h"
#include "engine/pipeline/ShotTrace.h"
#include "engine/pipeline/vxpipeline.h"
#include "engine/scape/UnitActors.h"
#include "engine/scape/tests/LandscapeTestEnv.h"

namespace {

// Drives the shot code in two ways and judges it by return values, output arguments and what the
// installed callbacks record. Some tests call vxScapeTraceShot with hand-made positions and steps,
// so the hit step can be worked out on paper. The others build a map and tanks with placeMap() and
// tank(), then fire and read spawns_, sounds_ and hits_ in call order. placeMap() has to come
// before tank(), since it loads both the map and the unit model.
constexpr Fixed kOne = 0x10000;

// One recorded spawnEffect call. Tests rely on the order: the muzzle flash comes first, the impact
// after it.
struct Spawn {
  int32_t kind;
  FixVector at;
  int32_t c, s, h;
};

class ShotTest : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    vxInitRasterTables(64000);
    vxMatrixIdentity(&viewerMatrix);
    engineScenario = EngineScenarioState{};
    // The limit and the aim point are globals that single tests change, so each test starts by
    // resetting them.
    vxShotStepLimit = 2800;
    vxAimPoint[0] = vxAimPoint[1] = vxAimPoint[2] = -1;
    ShotServices s;
    s.spawnEffect = [this](int32_t kind, const FixVector& at, int32_t c, int32_t sn, int32_t h) {
      spawns_.push_back({kind, at, c, sn, h});
    };
    s.playSound = [this](int32_t sound, const FixVector&, int32_t) { sounds_.push_back(sound); };
    // The kinds 25 and 40 differ from each other, from the 5 that fire() passes and from the water
    // kind 51, so a recorded kind tells which event made it.
    s.firingEffectKind = [](int32_t) { return 25; };
    s.shotEffectKind = [] { return 40; };
    s.penetrationAtRangeZero = [] { return 0x200000; };
    s.directHit = [this](ScapeActor* a, void*, ScapeActor* b, void*) { hits_.push_back({a, b}); };
    s.playerActor = [this] { return player_; };
    vxInstallShotServices(s);
    vxInstallUnitActorHooks();
  }
  void TearDown() override {
    // The installed callbacks capture this fixture, so they are replaced before it is destroyed.
    vxInstallShotServices({});
    vxReleaseUnitActors();
    LandscapeTest::TearDown();
  }
  // A flat map (tile height 1: 8.0 units) of ground type `type`, units of the demo tank.
  void placeMap(uint16_t groundType = 3) {
    // The ground type sits in the top four bits of the 16-bit value: type 8 becomes 0x8000.
    ASSERT_TRUE(load(flatMap(40, 40, 1, uint16_t(groundType << 12))));
    ASSERT_EQ(vxSetupScape(4, 4, 0.75f, 0.55f, 0.55f), 0);
    vxResetViewArray(10, 10);
    makeDemoTank().write(folder_ + "tank.vxf");
    ASSERT_EQ(vxLoadUnitModel("tank.vxf", nullptr, nullptr), 0);
  }
  vxMovingObject* tank(int32_t tx, int32_t ty, int32_t unit) {
    vxMovingObject* m = vxCreateUnitActor(tx, ty, 0, 0, 8 * kOne, 0, 0, 0, 0, 2, unit);
    EXPECT_NE(m, nullptr);
    return m;
  }
  int32_t fire(vxMovingObject* m, int32_t aimMode, int32_t gravity, int32_t trail, int32_t exact,
               ScapeActor* target = nullptr, int32_t impact = 0) {
    return vxFireWeapon(m->actor.get(), m->tileX, m->tileY, m->subX, m->subY, 1, 0, 0, impact, 5, aimMode, gravity, 0,
                        trail, 1, exact, target, 0);
  }
  int count(int32_t kind) const {
    int n = 0;
    for (const Spawn& s : spawns_) n += s.kind == kind;
    return n;
  }
  std::vector<Spawn> spawns_;
  std::vector<int32_t> sounds_;
  std::vector<std::pair<ScapeActor*, ScapeActor*>> hits_;
  ScapeActor* player_ = nullptr;
};

TEST_F(ShotTest, TrailsAtSteps0And16OfEvery64AndNothingWithoutAHit) {
  placeMap();
  // With 100 steps the pattern 0, 16, 64, 80 fits once; the next trail would be at step 128.
  vxShotStepLimit = 100;
  const MapShot start{0, 0, 500 * kOne};
  const FixVector step{0, 0, -kOne};  // rising one unit a step
  // A step is subtracted from the position, so a negative z step climbs. Tile (60, 60) is off the
  // 40 x 40 map, and no ground ends the flight.
  FixVector world{0, 0, 500 * kOne}, effect{0, 0, 0};
  MapShot running;
  int32_t ox = -1, oy = -1, sx = -1, sy = -1;
  EXPECT_EQ(vxScapeTraceShot(nullptr, 60, 60, &start, &step, &world, &step, &effect, &step, &running, 0, 5, 1, 1, &ox,
                             &oy, &sx, &sy),
            0);
  EXPECT_EQ(ox, -1) << "outputs unwritten";
  std::vector<int32_t> steps;
  // The effect position starts at z 0 and has already moved when the trail is spawned: the one of
  // step 16 lies at z 17, hence the minus 1.
  for (const Spawn& s : spawns_) steps.push_back(s.at.z / kOne - 1);
  EXPECT_EQ(steps, (std::vector<int32_t>{0, 16, 64, 80}));
}

TEST_F(ShotTest, GroundIsTestedAtStepZeroAndEveryEighthStep) {
  placeMap();
  struct Case {
    Fixed z, fall;  // start height and fall per step
    // The ground is at 8.0. From 9.0 falling 0.25, the shot is level with it at step 4 but is
    // caught at step 8, at 7.0. From 30.0 falling 1.0, it passes 8.0 after step 22 and is caught
    // at step 24, at 6.0.
    int32_t hitStep;
  } cases[] = {{7 * kOne, 0, 0}, {9 * kOne, kOne / 4, 8}, {8 * kOne + 1, kOne / 2, 8}, {30 * kOne, kOne, 24}};
  for (const Case& c : cases) {
    const MapShot start{0, 0, c.z};
    const FixVector step{0, 0, c.fall};
    FixVector world{0, 0, c.z}, effect{0, 0, c.z};
    MapShot running;
    int32_t ox = -1, oy = -1, sx = -1, sy = -1;
    EXPECT_EQ(vxScapeTraceShot(nullptr, 12, 12, &start, &step, &world, &step, &effect, &step, &running, 0, 5, 0, 0,
                               &ox, &oy, &sx, &sy),
              1)
        << c.z;
    EXPECT_EQ(running.z, c.z - c.hitStep * c.fall) << c.z;
    EXPECT_EQ(ox, 12);
    EXPECT_EQ(sx, 0);
  }
}

TEST_F(ShotTest, TraceEndingOnGroundType8Or9Returns2AndOtherGroundReturns1) {
  struct Case {
    uint16_t type;
    int32_t result;
  } cases[] = {{3, 1}, {7, 1}, {8, 2}, {9, 2}, {10, 1}};
  for (const Case& c : cases) {
    vxReleaseUnitActors();  // the map and the unit models again, on this ground
    placeMap(c.type);
    // Falling 1.0 a step from 12.0, the shot is at 4.0 at step 8, below the ground at 8.0.
    const MapShot start{0, 0, 12 * kOne};
    const FixVector step{0, 0, kOne};
    FixVector world{0, 0, 12 * kOne}, effect{0, 0, 12 * kOne};
    MapShot running;
    int32_t ox = -1, oy = -1, sx = -1, sy = -1;
    EXPECT_EQ(vxScapeTraceShot(nullptr, 12, 12, &start, &step, &world, &step, &effect, &step, &running, 0, 5, 0, 0,
                               &ox, &oy, &sx, &sy),
              c.result)
        << "ground type " << c.type;
    EXPECT_EQ(ox, 12) << c.type;
  }
}

TEST_F(ShotTest, WaterGivesTwoEffect51AndNoCrater) {
  placeMap(8);
  scapeNeighbours.craterOption = [] { return 1; };
  vxMovingObject* m = tank(12, 12, 0);
  const int32_t blocks = mapBlock->head.next;
  // Gravity brings the shot down, and trail 0 keeps trail effects out of spawns_, so only flash
  // and impact remain.
  fire(m, 0, 0x40000, 0, 1);
  ASSERT_EQ(spawns_.size(), 2u) << "the flash and the impact";
  EXPECT_EQ(spawns_[1].kind, 51);
  EXPECT_EQ(sounds_.back(), 51);
  EXPECT_EQ(mapBlock->head.next, blocks) << "no crater made the block private";
}

TEST_F(ShotTest, OnDryGroundTheImpactIsTheShotKindWithACrater) {
  placeMap(3);
  scapeNeighbours.craterOption = [] { return 1; };
  vxMovingObject* m = tank(12, 12, 0);
  const int32_t blocks = mapBlock->head.next;
  fire(m, 0, 0x40000, 0, 1);
  ASSERT_EQ(spawns_.size(), 2u);
  EXPECT_EQ(spawns_[1].kind, 40);
  // Cratering gives the tile a block of its own, so the map's block counter grows.
  EXPECT_GT(mapBlock->head.next, blocks);
}

TEST_F(ShotTest, AnAimPoint200UnitsOffIsReachedInAbout116Steps) {
  placeMap();
  vxMovingObject* m = tank(12, 12, 0);
  // The muzzle: flash position; the aim point 200 units above it, straight up.
  fire(m, 0, 0, 0, 1);
  ASSERT_FALSE(spawns_.empty());
  const FixVector p = spawns_[0].at;
  spawns_.clear();
  // The offsets 120 and 160 give a distance of 200 (a 3-4-5 triangle) and a slope dy / dz of 0.75,
  // both checked below.
  vxAimPoint[0] = p.x, vxAimPoint[1] = p.y + 120 * kOne, vxAimPoint[2] = p.z + 160 * kOne;
  // A limit of 40 allows trails at steps 0 and 16 but not 64: exactly two, 16 steps apart, which
  // is why the differences are divided by 16.
  vxShotStepLimit = 40;
  fire(m, 1, 0x40000, 1, 1);  // gravity is ignored when aiming
  std::vector<FixVector> trails;
  for (const Spawn& s : spawns_)
    if (s.kind == 5) trails.push_back(s.at);
  ASSERT_EQ(trails.size(), 2u);
  const double dy = (trails[1].y - trails[0].y) / 16.0, dz = (trails[1].z - trails[0].z) / 16.0;
  const double perStep = std::sqrt(dy * dy + dz * dz) / kOne;
  // 116 steps over 200 units means about 1.72 units a step.
  EXPECT_NEAR(200.0 / perStep, 116.0, 1.0);
  EXPECT_NEAR(dy / dz, 0.75, 0.01) << "straight at the aim point";
}

TEST_F(ShotTest, TargetOutOfViewIsHitDirectlyOnlyWhenExact) {
  placeMap();
  vxMovingObject* shooter = tank(12, 12, 0);
  vxMovingObject* target = tank(13, 12, 1);
  vxRemoveUnitActor(target);  // knocked out of the view
  vxAimPoint[0] = vxAimPoint[1] = vxAimPoint[2] = 0;
  struct Case {
    int32_t exact;
    size_t hits, effects;
  } cases[] = {{1, 1, 1}, {0, 0, 1}};
  for (const Case& c : cases) {
    hits_.clear();
    spawns_.clear();
    fire(shooter, 1, 0, 0, c.exact, target->actor.get());
    EXPECT_EQ(hits_.size(), c.hits) << c.exact;
    EXPECT_EQ(spawns_.size(), c.effects) << "the muzzle flash only, no flight";
    // The inexact case records no hit, so hits_ may only be indexed when one is expected.
    if (c.hits) { EXPECT_EQ(hits_[0].second, target->actor.get()); }
  }
}

TEST_F(ShotTest, ThePlayerInTheGunnerSightHearsButSeesNoFlash) {
  placeMap();
  vxMovingObject* m = tank(12, 12, 0);
  // The playerActor callback reads player_ when called, so setting it after the services are
  // installed is enough.
  player_ = m->actor.get();
  struct Case {
    int32_t view;
    int flashes;
  } cases[] = {{8, 0}, {0, 1}};
  for (const Case& c : cases) {
    engineScenario.viewType = c.view;
    spawns_.clear();
    sounds_.clear();
    // Called directly because fire() passes 0 as the last argument and this case needs 1.
    vxFireWeapon(m->actor.get(), 12, 12, m->subX, m->subY, 1, 0, 0, 0, 5, 0, 0, 0, 0, 1, 1, nullptr, 1);
    EXPECT_EQ(count(25), c.flashes) << c.view;
    EXPECT_EQ(sounds_, std::vector<int32_t>{25}) << c.view;
  }
}

TEST_F(ShotTest, NoMuzzleNoShot) {
  placeMap();
  vxMovingObject* m = tank(12, 12, 0);
  std::string missing;
  ShotServices s;
  s.spawnEffect = [this](int32_t kind, const FixVector& at, int32_t, int32_t, int32_t) { spawns_.push_back({kind, at, 0, 0, 0}); };
  s.muzzleMissing = [&](const char* text) { missing = text; };
  vxInstallShotServices(s);
  // Asks for muzzle 12, which the demo tank lacks. Trail is 1, so a flight would have left
  // effects: an empty spawns_ rules out both flash and flight.
  vxFireWeapon(m->actor.get(), 12, 12, 0, 0, 12, 0, 0, 0, 5, 0, 0, 0, 1, 1, 1, nullptr, 0);
  EXPECT_TRUE(spawns_.empty());
  EXPECT_EQ(missing, " 'tank' Muzzle not found!- 12 ");
}

}  // namespace
