// Picking the edit model's vertices and faces from the screen vertices of its
// parts, and the selection overlay.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "devtools/demodata/ModelWriter.h"
#include "engine/pipeline/MeshPick.h"
#include "engine/pipeline/PipelineAccess.h"
#include "engine/render/RasterTables.h"
#include "testsupport/EngineTestSetUp.h"

namespace {

// Checks vertex picking, face picking, the selection outline and the edit marker against screen
// positions written by hand. The fixture loads a small model, adds it to a scene as an actor and
// keeps a pointer to the actor's screen vertices; a pick test overwrites some of them and then
// asks which vertex or face lies under the cursor. Where candidates compete, the smaller depth is
// nearer and wins, and a depth of -1 marks a point that was not projected. The drawing tests swap
// the global vxFrameBuffer for a local pixel array and put the old one back before they end.
constexpr Fixed kOne = 0x10000;

// One object: two quads side by side (f0 over pixels 10..50, f1 over 50..90,
// rows 10..50) and a triangle f2; screen vertices are set by hand.
class MeshPickTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testsupport::renderCoreReady()); }
  void SetUp() override {
    ModelWriter w;
    const int o = w.addObject("edit", FixVector{});
    for (int v = 0; v < 7; ++v) w.addVertex(o, v * kOne, 0, 0);
    w.addFace(o, Face{0, 1, 2, 0x7FFF, 3, demoface::kFlatQuad});
    w.addFace(o, Face{1, 4, 5, 0x7FFF, 2, demoface::kFlatQuad});
    // On screen f2 runs (10, 10), (-20, 30), (10, 50), which turns the opposite way to f0 and f1,
    // so the pick at (5, 30) covers the other winding.
    w.addFace(o, Face{0, 6, 3, 0x7FFF, 0, 0});
    const std::vector<uint8_t> bytes = w.build();
    model_ = vxLoadModelBytes(bytes.data(), bytes.size(), "pick");
    ASSERT_NE(model_, nullptr);
    scene_ = vxCreateScene();
    actor_ = AddActor(scene_, model_, "edit", 2, nullptr);
    ASSERT_NE(actor_, nullptr);
    screen_ = pipeline::screenVertices(actor_->parts.get());
    const int32_t at[7][3] = {{10, 10, 400}, {50, 10, 400}, {50, 50, 400}, {10, 50, 400},
                              {90, 10, 300}, {90, 50, 300}, {-20, 30, 400}};
    // Screen x and y are 16.16 fixed point, but depth is stored unshifted, so pixel 10 becomes 10
    // << 16 while 400 stays 400.
    for (int v = 0; v < 7; ++v) screen_[v] = ScreenVertex{at[v][0] << 16, at[v][1] << 16, at[v][2]};
  }
  void TearDown() override {
    vxFreeScene(scene_);
    vxFreeModel(model_);
  }
  ModelImage* model_ = nullptr;
  Scene* scene_ = nullptr;
  ScapeActor* actor_ = nullptr;
  // Points into the actor's own parts, so it is not freed here and is valid only while the actor
  // lives.
  ScreenVertex* screen_ = nullptr;
};

TEST_F(MeshPickTest, TheNearerOfTwoVerticesWithinReachWinsAndFivePixelsIsOutOfReach) {
  // Vertex 1 (depth 400) and vertex 4 (depth 300) either side of the cursor at (50, 10).
  const struct {
    // Offsets are pixels left or right of column 50. With -3 and 3 both vertices are in reach and
    // depth 300 beats 400; with -3 and 5 vertex 4 drops out, so the farther vertex 1 is found.
    int32_t offset1, offset4, found, vertex;
  } cases[] = {{-3, 3, 1, 4}, {3, -3, 1, 4}, {-3, 5, 1, 1}, {-5, 5, 0, -1}, {5, -5, 0, -1}, {-4, 4, 1, 4}};
  for (const auto& c : cases) {
    screen_[1] = ScreenVertex{(50 + c.offset1) << 16, 10 << 16, 400};
    screen_[4] = ScreenVertex{(50 + c.offset4) << 16, 10 << 16, 300};
    int32_t object = -1, vertex = -1;
    EXPECT_EQ(vxEditPickVertex(model_, actor_, 50, 10, &object, &vertex), c.found) << c.offset1 << "," << c.offset4;
    if (c.found) {
      EXPECT_EQ(vertex, c.vertex) << c.offset1 << "," << c.offset4;
    }
  }
  screen_[1] = ScreenVertex{50 << 16, 10 << 16, 400};
  // Vertex 4 sits exactly under the cursor at (53, 13) and is nearer, so only its depth of -1 can
  // make the pick fall back to vertex 1, three pixels away on both axes.
  screen_[4] = ScreenVertex{53 << 16, 13 << 16, 300};
  screen_[4].depth = -1;  // not projected: never picked
  int32_t object = -1, vertex = -1;
  EXPECT_EQ(vxEditPickVertex(model_, actor_, 53, 13, &object, &vertex), 1);
  EXPECT_EQ(vertex, 1);
}

TEST_F(MeshPickTest, FacesArePickedStrictlyInsideEitherWindingAndHiddenOnesAreNot) {
  const struct {
    int32_t x, y, found, face;
  } cases[] = {{30, 30, 1, 0}, {70, 30, 1, 1}, {50, 30, 0, -1}, {5, 30, 1, 2}, {95, 30, 0, -1}};
  for (const auto& c : cases) {
    int32_t object = -1, face = -1;
    EXPECT_EQ(vxEditPickFace(model_, actor_, c.x, c.y, &object, &face), c.found) << c.x;
    if (c.found) {
      EXPECT_EQ(face, c.face) << c.x;
    }
  }
  // The nearer face wins where two overlap: f1 moved over f0 with depth 300.
  screen_[4] = ScreenVertex{10 << 16, 10 << 16, 300};
  // Vertices 1 and 2 stay at depth 400, so f1 now covers f0's square with two corners at 300 and
  // two at 400, and its winding is reversed as well.
  screen_[5] = ScreenVertex{10 << 16, 50 << 16, 300};
  int32_t object = -1, face = -1;
  ASSERT_EQ(vxEditPickFace(model_, actor_, 30, 30, &object, &face), 1);
  EXPECT_EQ(face, 1);
  const SelectionItem hide[] = {{kItemFace, 0, 1, 0}};
  vxEditHide(model_, 1, hide);
  ASSERT_EQ(vxEditPickFace(model_, actor_, 30, 30, &object, &face), 1);
  EXPECT_EQ(face, 0);
  const SelectionItem front[] = {{kItemFace, 0, 0, 0}};
  // Hiding adds up: f1 is still hidden from the call before, so hiding f0 too leaves nothing to
  // pick at this point.
  vxEditHide(model_, 1, front);
  EXPECT_EQ(vxEditPickFace(model_, actor_, 30, 30, &object, &face), 0);
  vxEditUnhideAll(model_);
  ASSERT_EQ(vxEditPickFace(model_, actor_, 30, 30, &object, &face), 1);
  EXPECT_EQ(face, 1);
  // The last argument carries in the depth to beat. f1's corners lie between 300 and 400, so none
  // of them gets below 200.
  int32_t best = 200;  // nothing nearer than the incoming best
  EXPECT_EQ(vxPickModelFace(model_, actor_, 30, 30, &object, &face, &best), 0);
}

TEST_F(MeshPickTest, TheSelectionOverlayOutlinesFacesAndCrossesVertices) {
  std::vector<uint16_t> pixels(128 * 64, 0);
  const FrameBuffer saved = vxFrameBuffer;
  // The pitch is in bytes: 128 pixels of two bytes make 256. The checks below are EXPECTs, which
  // do not leave the test on failure, so the restore at the end is still reached and the global
  // does not keep pointing at the local array.
  vxFrameBuffer = FrameBuffer{pixels.data(), 256, 0, 0, 127, 63, 0, 127 << 16};
  const SelectionItem items[] = {{kItemFace, 0, 0, 0}, {kItemVertex, 0, 5, 0}};
  vxDrawEditSelection(model_, actor_, 2, items);
  auto pixel = [&](int x, int y) { return uint32_t(pixels[size_t(y) * 128 + size_t(x)]); };
  EXPECT_EQ(pixel(30, 10), kEditOverlayColour);  // top edge of f0
  EXPECT_EQ(pixel(10, 30), kEditOverlayColour);  // left edge
  EXPECT_NE(pixel(30, 30), kEditOverlayColour);  // inside stays
  // Vertex 5 is at (90, 50), so both checks look four pixels out along an arm of the cross, one to
  // the left and one upwards.
  EXPECT_EQ(pixel(86, 50), kEditOverlayColour);  // the cross on vertex 5
  EXPECT_EQ(pixel(90, 46), kEditOverlayColour);
  EXPECT_NE(pixel(70, 30), kEditOverlayColour);  // f1 is not selected
  vxFrameBuffer = saved;
}

TEST_F(MeshPickTest, TheEditMarkerDrawsOnlyLinesWhosePointsWereProjected) {
  std::vector<uint16_t> pixels(128 * 64, 0);
  const FrameBuffer saved = vxFrameBuffer;
  vxFrameBuffer = FrameBuffer{pixels.data(), 256, 0, 0, 127, 63, 0, 127 << 16};
  ScreenVertex points[15];
  for (int k = 0; k < 15; ++k) points[k] = ScreenVertex{(8 * k + 4) << 16, 10 << 16, 100};
  // The marker's points are numbered from 1 in these notes, so point n is points[n - 1].
  points[2] = ScreenVertex{4 << 16, 40 << 16, 100};  // point 3: line (1, 3) runs down column 4
  points[12] = ScreenVertex{100 << 16, 50 << 16, -1};  // point 13 not projected
  vxDrawEditGizmo(points);
  auto pixel = [&](int x, int y) { return uint32_t(pixels[size_t(y) * 128 + size_t(x)]); };
  auto rowHasLine = [&](int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x)
      if (pixel(x, y) == kEditOverlayColour) return true;
    return false;
  };
  EXPECT_EQ(pixel(4, 25), kEditOverlayColour);
  EXPECT_EQ(pixel(100, 10), kEditOverlayColour);  // line (11, 14)
  // Point 10 is at (76, 10) and point 13 at (100, 50), so their line would cross row 30 at about
  // column 88, inside the searched 80 to 95.
  EXPECT_FALSE(rowHasLine(30, 80, 95));            // line (10, 13) is left out
  points[12].depth = 100;
  // Drawn over the same uncleared pixels, so the check that the line is absent has to come before
  // this call.
  vxDrawEditGizmo(points);
  EXPECT_TRUE(rowHasLine(30, 80, 95));
  vxFrameBuffer = saved;
}

}  // namespace

