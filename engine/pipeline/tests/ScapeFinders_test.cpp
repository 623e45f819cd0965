// Picking in the landscape view: the actor under a screen point by mode, the
// terrain triangle, and the spotted actor nearest the view's centre line.
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "devtools/demodata/DemoLandscape.h"
#include "engine/pipeline/RenderList.h"
#include "engine/pipeline/RenderServices.h"
#include "engine/pipeline/ScapeFinders.h"
#include "engine/pipeline/TerrainMesh.h"
#include "engine/pipeline/Transform.h"
#include "testsupport/TestSupport.h"

namespace {

class FinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DemoLandscapeOptions o;
    std::string error;
    ASSERT_TRUE(scape_.build(o, scratch_.path().string(), &error)) << error;
    scape_.render();
  }
  // The tank standing in logical cell (j, i).
  static ScapeActor* tankIn(int32_t j, int32_t i) {
    ViewCell& c = viewArray->logical(j, i);
    for (int k = 0; k < kCellActors && c.actors[k]; ++k)
      if (std::strcmp(c.actors[k]->name, "tank") == 0) return c.actors[k];
    return nullptr;
  }
  // A pixel inside the tank's projected hull: the mean of its first part's screen vertices.
  static void screenPointOf(ScapeActor* a, int32_t* x, int32_t* y) {
    const ActorPart* part = a->parts.get();
    const ScreenVertex* s = reinterpret_cast<const ScreenVertex*>(part->screenVertices.get());
    int64_t sx = 0, sy = 0;
    const int32_t n = vxDrawnLod(part)->vertexCount;
    for (int32_t k = 0; k < n; ++k) sx += s[k].x >> 16, sy += s[k].y >> 16;
    *x = int32_t(sx / n);
    *y = int32_t(sy / n);
  }
  static bool allFF(const uint8_t* t) {
    for (int k = 0; k < 36; ++k)
      if (t[k] != 0xFF) return false;
    return true;
  }

  testsupport::ScratchDir scratch_{"scape_finders"};
  DemoLandscape scape_;
};

TEST_F(FinderTest, ModesChooseWhatMayBeFound) {
  const int32_t R = viewRadiusX;
  ScapeActor* tank = tankIn(R, R + 1);
  ASSERT_NE(tank, nullptr);
  int32_t x = 0, y = 0;
  screenPointOf(tank, &x, &y);
  uint8_t triangle[36];
  EXPECT_EQ(vxScapeFindActor(x, y, 1, triangle), tank);
  // Mode 0 finds only actors that stand for units.
  EXPECT_EQ(vxScapeFindActor(x, y, 0, triangle), nullptr);
  scapeNeighbours.ownsUnitRecord = [](const ScapeActor* a) { return std::strcmp(a->name, "tank") == 0; };
  EXPECT_EQ(vxScapeFindActor(x, y, 0, triangle), tank);
  EXPECT_EQ(vxScapeFindActor(x, y, 2, triangle), nullptr);
  EXPECT_TRUE(allFF(triangle));
}

TEST_F(FinderTest, TerrainUnderThePointGivesItsTriangle) {
  uint8_t triangle[36];
  EXPECT_EQ(vxScapeFindActor(320, 440, 1, triangle), nullptr);
  ASSERT_FALSE(allFF(triangle));
  FixVector corners[3];
  std::memcpy(corners, triangle, sizeof corners);
  // The three scene points are grid vertices in front of the eye, on the ground.
  for (const FixVector& c : corners) {
    EXPECT_GT(c.y, scape_.eye().y);
    EXPECT_LT(c.z, scape_.eye().z);
    EXPECT_GT(c.z, scape_.eye().z - 60 * kFixOne);
  }
  EXPECT_EQ(vxScapeFindActor(320, 440, 0, triangle), nullptr);
  EXPECT_TRUE(allFF(triangle));
}

TEST_F(FinderTest, CentreLinePrefersTheSpottedActorStraightAhead) {
  const int32_t R = viewRadiusX;
  // Every tank is spotted: the far one of the middle column lies nearest the line.
  scapeNeighbours.unitSpotsActor = [](int32_t, const ScapeActor* a) { return std::strcmp(a->name, "tank") == 0; };
  EXPECT_EQ(vxScapeFindActorInCenter(0), tankIn(R, R + 2));
  // Spotting only the side column leaves those.
  ScapeActor* side = tankIn(R + 1, R + 1);
  scapeNeighbours.unitSpotsActor = [side](int32_t, const ScapeActor* a) { return a == side; };
  EXPECT_EQ(vxScapeFindActorInCenter(0), side);
  scapeNeighbours.unitSpotsActor = nullptr;
  EXPECT_EQ(vxScapeFindActorInCenter(0), nullptr);
}

}  // namespace

namespace {

TEST_F(FinderTest, CockpitFacesCarryTheClipMarkAndWidenTheWindowClip) {
  ScapeActor* tank = tankIn(viewRadiusX, viewRadiusX + 1);
  ASSERT_NE(tank, nullptr);
  ScapeActor* cockpit = AddActor(scapeScene, tank->model, "cockpit", 1, nullptr);
  const FixVector eye = scape_.eye();
  vxPlaceActor(cockpit, eye.x, eye.y + 12 * kFixOne, eye.z - 2 * kFixOne, 0, 0, 0);
  // The cockpit's windows clip the landscape to a small box.
  ViewServices view = renderServices.view;
  view.cockpitViewClip = [] { viewClipRect = {100, 100, 200, 200}; };
  vxInstallViewServices(view);
  renderFrame.cockpitActor = cockpit;
  renderFrame.viewType = 5;
  scape_.render();
  renderFrame.cockpitActor = nullptr;
  int marked = 0, unmarked = 0;
  int32_t nearestTank = sortBucketCount, farthestCockpit = -1;
  const ActorPart* first = cockpit->parts.get();
  const ActorPart* tankPart = tank->parts.get();
  for (int32_t b = 0; b < sortBucketCount; ++b) {
    if (sortList[b].item == -1) continue;
    for (int32_t i = b, steps = 0; i >= 0 && steps < 100000; i = sortList[i].next, ++steps) {
      if (sortList[i].part.get() == first) {
        (sortList[i].item & kClipMark ? marked : unmarked) += 1;
        farthestCockpit = std::max(farthestCockpit, b);
      }
      if (sortList[i].part.get() == tankPart) nearestTank = std::min(nearestTank, b);
    }
  }
  EXPECT_GT(marked, 0);
  EXPECT_EQ(unmarked, 0);
  EXPECT_LT(farthestCockpit, nearestTank) << "the near cockpit is drawn after the tank behind it";
  // The first cockpit face drawn opened the clip to the whole screen.
  EXPECT_EQ(viewClipRect.left, 0);
  EXPECT_EQ(viewClipRect.top, 0);
  EXPECT_EQ(viewClipRect.right, vxScreenWidth());
  EXPECT_EQ(viewClipRect.bottom, vxScreenHeight() - 1);
  EXPECT_EQ(cockpitClipPending, 0);
}

}  // namespace
