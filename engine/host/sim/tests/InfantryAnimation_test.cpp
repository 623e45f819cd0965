/*
 * Checks the infantry figure code on two levels. Plain tests call the lookup functions with fixed
 * inputs: casualty masks, request targets, state transitions and pose tables. The Squad fixture
 * then builds a squad by hand, runs frames over it and reads back its InfantryState and the
 * corners of its quads. Frames within a test are linked, since a call goes on from the figure
 * states, frames and sway that the call before it left, so the order of the calls matters.
 */
#include "engine/host/sim/InfantryAnimation.h"

#include <gtest/gtest.h>

#include "FightFixture.h"

namespace {

using fight::kOne;

TEST(InfantryTables, CasualtyMasksByStanding) {
  // Bit n marks soldier n as down. The values give the order of loss: 1 is soldier 0, 17 adds
  // soldier 4, 25 soldier 3, 29 soldier 2 and 31 soldier 1, who falls last.
  const int32_t masks[6] = {31, 29, 25, 17, 1, 0};
  for (int standing = 0; standing <= 5; ++standing) EXPECT_EQ(vxCasualtyMask(standing), masks[standing]);
  EXPECT_EQ(vxCasualtyMask(1) & 2, 0) << "with one standing, soldier 1 is the one alive";
}

TEST(InfantryTables, RequestTargetsByMotion) {
  struct Case {
    // The same request can lead to different targets on the move and at rest: request 0 gives 0
    // while moving and 16 while still.
    int32_t requested, still, side, target;
  } cases[] = {{0, 0, 0, 0},   {0, 1, 0, 16},  {12, 0, 1, 12}, {12, 1, 1, 30}, {3, 0, 0, 18},
               {8, 1, 1, 36},  {44, 0, 0, 45}, {50, 1, 1, 51},
               // No row: the soldiers run with their own side.
               {99, 0, 0, 0},  {99, 1, 1, 12}, {16, 0, 1, 12}};
  for (const Case& c : cases)
    EXPECT_EQ(vxInfantryRequestTarget(c.requested, c.still, c.side), c.target) << c.requested << "/" << c.still;
}

TEST(InfantryTables, TransitionsRunStatesAndDeadStates) {
  struct Case {
    // The result is the state to enter next on the way to the target, so a change is made one step
    // at a time: 0 to 18 passes through 3, and 0 to 45 through 44. A result of -1 means there is
    // no step from current towards target, as from 16 to 18.
    int32_t target, current, next;
  } cases[] = {{0, 1, 17},  {0, 16, 17},  {0, 17, 0},   {18, 0, 3},   {18, 3, 18},  {12, 15, 35}, {34, 12, 15},
               {0, 45, 0},  {0, 44, 0},   {45, 0, 44},  {45, 44, 45}, {49, 12, 48}, {51, 50, 51}, {18, 16, -1},
               {12, 1, -1}, {60, 0, -1}};
  for (const Case& c : cases) EXPECT_EQ(vxInfantryTransition(c.target, c.current), c.next) << c.target << "," << c.current;
  // A state maps to the run state of its own set, 0 or 12. The sets interleave, with 30 and 43
  // giving 12 but 44 and 47 giving 0, so a single threshold cannot tell them apart.
  for (int32_t s : {0, 5, 16, 29, 44, 47}) EXPECT_EQ(vxInfantryRunState(s), 0) << s;
  for (int32_t s : {8, 12, 30, 43, 48, 51}) EXPECT_EQ(vxInfantryRunState(s), 12) << s;
  EXPECT_EQ(vxInfantryRunState(52), 0);
  EXPECT_EQ(vxInfantryDeadState(34), 49);
  EXPECT_EQ(vxInfantryDeadState(20), 45);
}

TEST(InfantryTables, SoldierOneTakesTheWeaponPoseTheOthersCrouch) {
  enum { runG = 0, crouchG = 4, crouchU = 5, aimG = 6, aimU = 7, mg42 = 8, antiTank = 9, browning = 10, dead1G = 13 };
  struct Case {
    // The table depends on the soldier as well as the state: state 26 gives soldier 1 the mg42
    // table but soldier 4 a crouch table. In the dead states 44 and 45 the weapon makes no
    // difference to soldier 1.
    int32_t state, soldier, table;
  } cases[] = {{2, 1, aimG},      {2, 0, crouchG},      {21, 1, aimG},     {26, 1, mg42},   {26, 4, crouchG},
               {5, 1, antiTank},  {29, 1, antiTank},    {8, 1, browning},  {37, 3, crouchU}, {9, 1, aimU},
               {34, 2, crouchU},  {1, 3, 2},            {44, 1, dead1G},   {45, 0, dead1G}, {52, 1, runG}};
  for (const Case& c : cases) EXPECT_EQ(vxPoseTableOf(c.state, c.soldier), c.table) << c.state << "/" << c.soldier;
  // The far side mirrors the near one.
  EXPECT_EQ(vxPoseEntry(3, 1, 2).image, vxPoseEntry(3, 7, 2).image);
  EXPECT_EQ(vxPoseEntry(3, 7, 2).mirror, 1);
  EXPECT_EQ(vxPoseEntry(3, 1, 2).mirror, 0);
  EXPECT_NE(vxPoseEntry(3, 0, 2).image, vxPoseEntry(4, 0, 2).image);
}

// A hand-built squad of one model object. Soldier k owns face k + 1 and the vertices 4k to 4k + 3,
// so soldier 2 has face 3 and vertices 8 to 11.
class Squad : public fight::FightTest {
 protected:
  fight::HandVehicle squad;
  ModelImage* model = nullptr;
  Face* faces = nullptr;
  FixVector* vertices = nullptr;
  InfantryState* s = nullptr;

  void SetUp() override {
    FightTest::SetUp();
    activeUnit(8, 10);
    squad = vehicle(8, 0);
    model = arena<ModelImage>();
    model->objectCount = 1;
    squad.actor->model = model;
    faces = arena<Face>(6);
    vertices = arena<FixVector>(20);
    // Five quads and a triangle that is no soldier.
    faces[0] = Face{0, 1, 2, 0, 0, 0};
    for (int k = 0; k < 5; ++k) faces[k + 1] = Face{4 * k, 4 * k + 1, 4 * k + 2, 0, 4 * k + 3, face::kQuad};
    ModelLod& lod = squad.parts[0].lods[0];
    lod.faceCount = 6;
    lod.faces = faces;
    lod.vertexCount = 20;
    lod.vertices = vertices;
    // Faces and vertices are in place before this call, and the state pointer is taken after it,
    // so the tests start from what set-up left.
    vxSetupInfantry(squad.slot, 8);
    s = vxInfantryState(squad.local);
  }
  // The z of quad i's corner c.
  int32_t cornerZ(int i, int c) const {
    // Face 0 is the triangle, so soldier i's quad sits one place further on.
    const Face& f = faces[i + 1];
    const int32_t v[4] = {f.v0, f.v1, f.v2, f.v3};
    return vertices[v[c]].z;
  }
};

TEST_F(Squad, SetUpClearsTheFigures) {
  EXPECT_EQ(s->squadTarget, -1);
  for (int i = 0; i < kSoldiers; ++i) {
    EXPECT_EQ(s->figureState[i], -1);
    EXPECT_EQ(s->figureFrame[i], 0);
  }
  EXPECT_EQ(s->animClock, 0);
}

TEST_F(Squad, KneelToCrouchGoesThroughReverseAndTheCrouchPose) {
  // Request 3 leads to target 18, but no step goes there from 16. The figure first takes 17, the
  // step from 16 towards run state 0, and then 3, the step from 0 towards 18.
  s->figureState[0] = 16;
  s->figureFrame[0] = 5;
  std::vector<int32_t> seen;
  // Soldier 0's frame wraps every 96 clock units.
  for (int32_t clock = 0; clock <= 4 * 96; clock += 16) {
    vxBuildInfantryFigures(squad.actor, s, 0, clock, 3, 1, 5);
    // Only changes are recorded. A clock step of 16 is well below the 96-unit wrap, so a state
    // that lasts a whole wrap is seen in several calls but listed once.
    if (seen.empty() || seen.back() != s->figureState[0]) seen.push_back(s->figureState[0]);
  }
  EXPECT_EQ(s->squadTarget, 18);
  EXPECT_EQ(seen, (std::vector<int32_t>{17, 3, 18}));
}

TEST_F(Squad, DeadSoldiersLieFlatAndOnlySoldierOneStands) {
  // One standing gives casualty mask 29, which takes down soldiers 0, 2, 3 and 4. Eight wraps of
  // the clock give them time to get from the -1 of set-up to the lying state 45.
  for (int32_t clock = 0; clock <= 8 * 96; clock += 16) vxBuildInfantryFigures(squad.actor, s, 2, clock, 0, 0, 1);
  for (int i = 0; i < kSoldiers; ++i) {
    if (i == 1) {
      EXPECT_EQ(s->figureState[i], 0);
      EXPECT_EQ(cornerZ(i, 0), 3 * kOne) << "a standing figure: 48 pixels, 9.0 high, feet at -6.0";
      continue;
    }
    EXPECT_EQ(s->figureState[i], 45) << i;
    // Four corners at one height mean the quad lies flat, level with the feet of a standing
    // figure.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cornerZ(i, c), -6 * kOne) << "soldier " << i << " corner " << c;
  }
}

TEST_F(Squad, SoldiersSwayWhileMovingAndKeepTheirPlaceWhileStill) {
  vxBuildInfantryFigures(squad.actor, s, 0, 40, 0, 0, 5);
  const int32_t moving = s->figureSway[2];
  vxBuildInfantryFigures(squad.actor, s, 0, 70, 0, 0, 5);
  EXPECT_NE(s->figureSway[2], moving);
  const int32_t last = s->figureSway[2];
  // With the still flag set the clock runs on to 90 and 130, but the sway must keep the value it
  // got at clock 70.
  vxBuildInfantryFigures(squad.actor, s, 0, 90, 0, 1, 5);
  vxBuildInfantryFigures(squad.actor, s, 0, 130, 0, 1, 5);
  EXPECT_EQ(s->figureSway[2], last);
  // Period 107: clock 120 runs back from the end of the second half.
  vxBuildInfantryFigures(squad.actor, s, 0, 120, 0, 0, 5);
  // 120 - 107 = 13 steps into the second half, which counts down from 106, so the place is 93 and
  // the sway is 93 x 786 - 41943 = 31155, a little under 0.5 in 16.16.
  EXPECT_EQ(s->figureSway[2], (107 - 13 - 1) * 786 - 41943);
}

TEST_F(Squad, SpritesOfTheInfantrySetGiveTextureAndSize) {
  textureList.count = 3;
  textureList.entry[0] = TextureListEntry{1, 5, 0, 16, 16, 0, 0x1000};
  textureList.entry[1] = TextureListEntry{2, kInfantrySpriteType, 0, 32, 64, 2, 0x2000};
  textureList.entry[2] = TextureListEntry{3, kInfantrySpriteType, 0, 16, 32, 2, 0x3000};
  uint32_t texture = 0;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(vxInfantrySprite(1, &texture, &w, &h));
  // The index counts entries of the infantry type alone, so 1 means entry[2], and index 2 below
  // finds nothing. The handle joins that entry's 0x3000 and 2 into 0x3002.
  EXPECT_EQ(texture, 0x3002u);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 32);
  EXPECT_FALSE(vxInfantrySprite(2, &texture, &w, &h));
  // The texture list is global, so it is emptied again for the tests that follow.
  textureList.count = 0;
}

}  // namespace

namespace {

TEST_F(Squad, TheFrameStepFollowsTheAIPositionAndRequest) {
  units[8].Nation = 1;
  units[8].StanceCode = 0;  // side 1 asks for its run state
  units[8].InfStrength = 5;
  const int32_t clock = s->animClock;
  vxUpdateInfantryAnimation(squad.slot);
  // Side 1 runs with request 12, which the request table turns into 30 at rest and leaves at 12 on
  // the move.
  EXPECT_EQ(s->squadTarget, 30) << "standing still, the US run request kneels";
  EXPECT_EQ(s->animClock, clock + int32_t(vxFrameSeconds() * 100.0f));
  // The unit walks a tile along map x: the squad moves with it, into the next tile.
  const int32_t tileX = squad.slot->tileX;
  // 0x10000 is one tile in unit coordinates and 64.0 in actor coordinates, where x runs the other
  // way.
  units[8].PosX += 0x10000;
  vxUpdateInfantryAnimation(squad.slot);
  EXPECT_EQ(s->squadTarget, 12) << "moving, it runs";
  EXPECT_EQ(s->lastAiX, units[8].PosX - 0x8000);
  EXPECT_EQ(squad.slot->tileX, tileX + 1);
  EXPECT_EQ(squad.slot->subX, 0);
  EXPECT_EQ(squad.actor->position[0], -64 * kOne) << "the actor moved against map x";
}

}  // namespace
