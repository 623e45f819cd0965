/*
 * Exercises the clickable tank panel: its model, mouse handling, line drawing and saved position.
 * The fixture writes a model to a scratch directory, loads it and replaces the panel's services
 * with lambdas that record commands and steering, so clicks can be checked without the host. Tests
 * usually draw a frame first and then send mouse calls, where button value 0 is a move, 1 a
 * release and 2 a held button. Expected places come from the model writer's own data through a
 * floating-point projection, independent of the panel's fixed-point one. Panel, drag and control
 * state are globals, so each test starts by setting them and ends by clearing them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "devtools/demodata/ModelWriter.h"
#include "devtools/demodata/MouseTankModel.h"
#include "engine/core/EngineState.h"
#include "engine/host/Commands.h"
#include "engine/host/EngineHost.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/MouseInput.h"
#include "engine/host/Views.h"
#include "engine/host/map/MouseTank.h"
#include "engine/host/sim/PhysicsTable.h"
#include "engine/render/Surface.h"
#include "engine/scape/vxscape.h"
#include "platform/Platform.h"
#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"

namespace {

struct Point {
  int32_t x, y;
};

// The panel on a 640 x 480 viewport at (320, 240), scale 1, every turning
// object straight (the view cone's angle is 0x10000 - camera + hull).
class MouseTankTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testsupport::renderCoreReady()); }

  void SetUp() override {
    commandsRun.clear();
    steering.clear();
    panelInfo = {0, 0, 0, 0, 0};
    selected = {false, false, false, false, false};
    // Wingmen are numbered from 1 to 4; entry 0 just fills the place.
    wingmen = {false, true, true, true, true};
    // The lambdas hold this fixture's address, so TearDown has to replace the services before the
    // object is gone.
    mouseTankServices.executeCommand = [this](int32_t c) { commandsRun.push_back(c); };
    mouseTankServices.wingmanExists = [this](int32_t k) { return wingmen[k]; };
    mouseTankServices.wingmanSelected = [this](int32_t k) { return selected[k]; };
    mouseTankServices.platoonPanelInfo = [this](int32_t k) { return panelInfo[k]; };
    mouseTankServices.tankControl = [this](float t, float s) { steering.push_back({t, s}); };
    mouseTankServices.debugText = nullptr;
    // Positions are read from and saved to the scratch directory, so no test touches a real
    // settings file.
    mouseTankServices.gameIni = [this] { return scratch.file("BR_GAME.INI"); };
    vxPlayerControls.turretHeading = vxPlayerControls.turretTarget = vxPlayerControls.hullHeading = 0;
    commands.cameraHeading = 0x10000;
    engineScenario.viewType = 5;
    viewGlobals.headingOffset = 0;
    viewport = vxCreateViewport(1, 640, 480);
    ASSERT_NE(viewport, nullptr);
    load(demo);
  }

  void TearDown() override {
    // The panel goes first, while the viewport it was bound to still exists.
    vxFreeMouseTank();
    vxFreeViewport(viewport);
    for (Viewport* v : extraViewports) vxFreeViewport(v);
    mouseTankServices = MouseTankServices{};
    // A test may end in the middle of a drag, and the next one would then begin with the mouse
    // already captured.
    mouseTankDrag = kMouseTankNoDrag;
  }

  void load(const ModelWriter& model) {
    ASSERT_TRUE(model.write(scratch.file("mtank.vxf")));
    vxInitMouseTank(viewport, scratch.file("mtank.vxf").c_str());
    // Set after the init so that the start position does not depend on what the init left there.
    // Positions count 1024 to a pixel.
    mouseTankPosX = 320 * 1024;
    mouseTankPosY = 240 * 1024;
    mouseTankScale = 0x10000;
  }

  Surface* surface(Viewport* v = nullptr) { return vxViewportSurface(v ? v : viewport); }
  uint16_t pixel(int x, int y, Viewport* v = nullptr) {
    Surface* s = surface(v);
    // The pitch is in bytes while the pixels are 16 bits wide, hence the division by two.
    return s->pixels16()[y * (s->pitch / 2) + x];
  }
  void frame(Viewport* v = nullptr) {
    // The surface is cleared before each drawing, so a pixel that is not 0 afterwards comes from
    // the panel.
    vxFillSurface(surface(v), kConvertedColour);
    vxDrawMouseTank(v ? v : viewport);
  }

  // The writer's object of a name, with its pivots summed up to the root.
  int objectNamed(const ModelWriter& m, const std::string& name) {
    // The cast is needed to reach object(), and the model is just read through it.
    ModelWriter& w = const_cast<ModelWriter&>(m);
    for (int i = 0; i < w.objectCount(); ++i)
      if (w.object(i).name == name) return i;
    return -1;
  }
  void offsetOf(const ModelWriter& m, int object, double* ox, double* oy) {
    ModelWriter& w = const_cast<ModelWriter&>(m);
    *ox = *oy = 0;
    // Pivots are relative to the parent, so they are added up until the root, whose parent is
    // negative.
    for (int o = object; o >= 0; o = w.object(o).parent) {
      *ox += w.object(o).pivot.x;
      *oy += w.object(o).pivot.y;
    }
  }
  // Floating-point projection of a model point (16.16 units, 1024 a pixel at scale 1).
  Point project(double x, double y) {
    const double scale = mouseTankScale / 65536.0;
    // Model y points up and screen y down, hence the minus. At scale 1 and position 320 * 1024, an
    // x of 30 * 1024 lands on column 350. Floor keeps points left of or above the screen from
    // rounding towards it.
    return {static_cast<int32_t>(std::floor((mouseTankPosX + x * scale) / 1024.0)),
            static_cast<int32_t>(std::floor((mouseTankPosY - y * scale) / 1024.0))};
  }
  // Screen point at the centroid of an object's first face that is not a line.
  Point centreOf(const std::string& name, const ModelWriter* m = nullptr) {
    const ModelWriter& w = m ? *m : demo;
    const int o = objectNamed(w, name);
    EXPECT_GE(o, 0) << name;
    double ox, oy;
    offsetOf(w, o, &ox, &oy);
    ModelWriter::Object& obj = const_cast<ModelWriter&>(w).object(o);
    // Faces with v1 equal to v2 are plain lines without an area, so they are skipped. The centroid
    // of a real triangle lies clear of its edges and is certain to be inside it.
    size_t first = 0;
    while (first + 1 < obj.faces.size() && obj.faces[first].v1 == obj.faces[first].v2) ++first;
    const Face& f = obj.faces.at(first);
    const double cx = (obj.vertices[f.v0].x + obj.vertices[f.v1].x + obj.vertices[f.v2].x) / 3.0 + ox;
    const double cy = (obj.vertices[f.v0].y + obj.vertices[f.v1].y + obj.vertices[f.v2].y) / 3.0 + oy;
    return project(cx, cy);
  }
  int rowOf(const std::string& name) {
    for (int r = 0; r < kMouseTankRows; ++r)
      if (name == mouseTankRows[r].name) return r;
    return -1;
  }
  uint32_t colourOf(const std::string& name) {
    // The name has to be in the row table, since rowOf() gives -1 for others and the index would
    // lie before the table. A known row without an object gives 0xFFFFFFFF.
    const int32_t o = mouseTankRows[rowOf(name)].object;
    return o >= 0 ? mouseTank.colours[o] : 0xFFFFFFFF;
  }
  // Shifting by 10 divides by 1024, which gives the pixel that the panel's centre is on.
  Point origin() const { return {mouseTankPosX >> 10, mouseTankPosY >> 10}; }

  testsupport::ScratchDir scratch{"mousetank_test"};
  testsupport::EngineLogRecord log;
  const ModelWriter demo = makeDemoMouseTank();
  Viewport* viewport = nullptr;
  std::vector<Viewport*> extraViewports;
  std::vector<int32_t> commandsRun;
  std::vector<std::pair<float, float>> steering;
  std::vector<int32_t> panelInfo;
  std::vector<bool> selected, wingmen;
};

TEST_F(MouseTankTest, DemoModelBindsEveryRowAndLogsNothing) {
  ModelWriter& w = const_cast<ModelWriter&>(demo);
  std::vector<int> children(w.objectCount());
  // Counting starts at 1 because object 0 is the root and has no parent to count for.
  for (int o = 1; o < w.objectCount(); ++o) ++children.at(w.object(o).parent);
  for (int n : children) EXPECT_LE(n, kMaxChildren);
  for (int r = 0; r < kMouseTankRows; ++r) EXPECT_GE(mouseTankRows[r].object, 0) << mouseTankRows[r].name;
  EXPECT_EQ(log.countText("Error: No match found!"), 0);
  // The table has one entry more than kMouseTankRows, and its empty name marks the end.
  EXPECT_EQ(mouseTankRows[kMouseTankRows].name[0], '\0');
}

TEST_F(MouseTankTest, MissingObjectIsLoggedOnceAndCanNeverBeHit) {
  // The demo without "Fire", and a "fire" in its place: names match exactly.
  ModelWriter m = makeDemoMouseTank();
  // The point is taken before the rename, because centreOf() finds the object by its name.
  const Point fire = centreOf("Fire", &m);
  m.object(objectNamed(m, "Fire")).name = "fire";
  vxFreeMouseTank();
  // The fixture's first load has already run, so the log is emptied to count just the messages of
  // this model.
  log.lines.clear();
  load(m);
  EXPECT_EQ(log.count("Fire", "Error: No match found!"), 1);
  EXPECT_EQ(mouseTankRows[rowOf("Fire")].object, -1);
  frame();
  frame();
  EXPECT_EQ(vxMouseTankMouse(fire.x, fire.y, 1), 1);  // "fire" is hit but binds no row
  EXPECT_TRUE(commandsRun.empty());
  // Two frames and a click later the count is still 1: the miss is reported on loading and not
  // again while drawing.
  EXPECT_EQ(log.count("Fire", "Error: No match found!"), 1);
}

TEST_F(MouseTankTest, WithoutModelNothingIsDrawnOrTaken) {
  vxFreeMouseTank();
  vxInitMouseTank(viewport, scratch.file("none.vxf").c_str());
  EXPECT_EQ(log.count("No MouseTank", "Error"), 1);
  frame();
  // Steps of 7 rows and 3 columns sample the screen, which is enough to notice a panel of this
  // size.
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 3) ASSERT_EQ(pixel(x, y), 0);
  EXPECT_EQ(vxMouseTankMouse(320, 240, 1), 0);
}

TEST_F(MouseTankTest, ClicksRunTheirRowsCommandOnRelease) {
  frame();
  const struct {
    const char* name;
    int32_t command;
  } cases[] = {{"Fire", 36},  {"Hatch", 46},    {"Map", 175},     {"Speed+", 12},  {"Speed-", 13},
               {"Cam01", 149}, {"Cam04", 76},   {"Cam09", 152},   {"Driver", 67},  {"RadioOp", 68},
               {"Gunner", 66}, {"Loader", 65},  {"Commander", 64}, {"W2", 94},     {"CamW02", 155}};
  for (const auto& c : cases) {
    commandsRun.clear();
    const Point p = centreOf(c.name);
    EXPECT_EQ(vxMouseTankMouse(p.x, p.y, 1), 1) << c.name;
    EXPECT_EQ(commandsRun, std::vector<int32_t>{c.command}) << c.name;
    // Emptied between the two calls, so a command run by the plain move cannot hide behind the one
    // from the click.
    commandsRun.clear();
    EXPECT_EQ(vxMouseTankMouse(p.x, p.y, 0), 1) << c.name;  // a plain move is taken, runs nothing
    EXPECT_TRUE(commandsRun.empty()) << c.name;
  }
  // Outside the panel, and inside its box where no face lies.
  EXPECT_EQ(vxMouseTankMouse(10, 10, 1), 0);
  // (30, 48) from the centre is well within the panel's 64 pixels, yet no face covers it. The
  // click must stay free for whatever lies behind the panel.
  EXPECT_EQ(vxMouseTankMouse(320 + 30, 240 - 48, 1), 0);
  EXPECT_TRUE(commandsRun.empty());
}

TEST_F(MouseTankTest, WingmanCameraNeedsTheWingman) {
  frame();
  // The camera button itself is unchanged; what decides is the wingmanExists service, asked at the
  // time of the click.
  wingmen[1] = false;
  const Point p = centreOf("CamW1");
  vxMouseTankMouse(p.x, p.y, 1);
  EXPECT_TRUE(commandsRun.empty());
  wingmen[1] = true;
  vxMouseTankMouse(p.x, p.y, 1);
  EXPECT_EQ(commandsRun, std::vector<int32_t>{154});
}

TEST_F(MouseTankTest, TurretDragAimsOutsideTheDeadZoneOnly) {
  frame();
  const Point handle = centreOf("TurretS");
  EXPECT_EQ(vxMouseTankMouse(handle.x, handle.y, 2), 1);
  EXPECT_EQ(mouseTankDrag, kMouseTankTurretDrag);
  // A marker value that none of the aims below gives, so an unwanted write in the dead zone shows.
  vxPlayerControls.turretTarget = 0x1234;
  const Point o = origin();
  // (6, 6) is more than 8 pixels away and still ignored, while (7, 0) below already aims. The dead
  // zone is therefore a square of 6 pixels each way, not a circle.
  for (const Point d : {Point{3, -5}, Point{6, 6}, Point{-6, 0}}) {
    EXPECT_EQ(vxMouseTankMouse(o.x + d.x, o.y + d.y, 2), 1);
    EXPECT_EQ(vxPlayerControls.turretTarget, 0x1234) << d.x << "," << d.y;
  }
  // Angles start at the top and grow clockwise, a quarter turn being 0x8000 and a full one
  // 0x20000.
  const struct {
    Point d;
    int32_t target;
  } aims[] = {{{0, -50}, 0}, {{50, 0}, 0x8000}, {{0, 50}, 0x10000}, {{-50, 0}, 0x18000}, {{7, 0}, 0x8000}};
  for (const auto& a : aims) {
    vxMouseTankMouse(o.x + a.d.x, o.y + a.d.y, 2);
    EXPECT_EQ(vxPlayerControls.turretTarget, a.target) << a.d.x << "," << a.d.y;
  }
  // The handle follows the pointer: after a drag to the right it is drawn there.
  vxMouseTankMouse(o.x + 50, o.y, 2);
  frame();
  // The pointer was 50 pixels out, but the handle turns on its own radius, so it is looked for 26
  // pixels to the right of the centre.
  EXPECT_EQ(vxMouseTankHitTest(o.x + 26, o.y), mouseTankRows[rowOf("TurretS")].object);
  // The release happens on the centre, inside the dead zone, so it ends the drag without giving a
  // new aim. No command may run from it.
  EXPECT_EQ(vxMouseTankMouse(o.x, o.y, 1), 1);  // the release ends the drag
  EXPECT_EQ(mouseTankDrag, kMouseTankNoDrag);
  EXPECT_TRUE(commandsRun.empty());
}

TEST_F(MouseTankTest, HullDragSteersEveryFrameUntilReleased) {
  frame();
  const Point handle = centreOf("HullS");
  EXPECT_EQ(vxMouseTankMouse(handle.x, handle.y, 2), 1);
  EXPECT_EQ(mouseTankDrag, kMouseTankHullDrag);
  // Emptied after the grab, so that the counts below come from the drag alone.
  steering.clear();
  const Point o = origin();
  // Hull moves just store the pointer and return 0; the steering call is made when the frame is
  // drawn.
  EXPECT_EQ(vxMouseTankMouse(o.x + 40, o.y, 2), 0);  // the frame applies it
  frame();
  ASSERT_EQ(steering.size(), 1u);
  EXPECT_FLOAT_EQ(steering[0].first, 0.0f);
  EXPECT_FLOAT_EQ(steering[0].second, 0.0625f);
  EXPECT_EQ(hullSlider, -0x8000);
  // No mouse call lies between the two frames, yet steering is sent again: holding the handle
  // still must keep the hull turning.
  frame();
  EXPECT_EQ(steering.size(), 2u);
  // A point behind on the left is limited to a quarter turn the other way.
  vxMouseTankMouse(o.x - 40, o.y + 1, 2);
  frame();
  EXPECT_FLOAT_EQ(steering.back().second, -0.0625f);
  EXPECT_EQ(hullSlider, 0x8000);
  vxMouseTankMouse(o.x - 40, o.y, 1);
  EXPECT_EQ(mouseTankDrag, kMouseTankNoDrag);
  steering.clear();
  // After the release a frame sends no more steering, and the slider is back at 0 for drawing.
  frame();
  EXPECT_TRUE(steering.empty());
  EXPECT_EQ(hullSlider, 0);
}

TEST_F(MouseTankTest, DraggedOffTheRightItsRightmostLineEndsOnTheLastColumn) {
  frame();
  const Point box = centreOf("DragBox");
  vxMouseTankMouse(box.x, box.y, 2);
  EXPECT_EQ(mouseTankDrag, kMouseTankMoveDrag);
  // The panel moves by the pointer's distance from where it was grabbed: 10 and 5 pixels, from
  // (320, 240) to (330, 245).
  vxMouseTankMouse(box.x + 10, box.y + 5, 2);
  EXPECT_EQ(mouseTankPosX, 330 * 1024);
  EXPECT_EQ(mouseTankPosY, 245 * 1024);
  // 400 pixels would put the centre at column 720, off the screen. The limit is checked after the
  // next frame.
  vxMouseTankMouse(box.x + 400, box.y + 5, 2);
  vxMouseTankMouse(box.x + 400, box.y + 5, 1);
  frame();
  EXPECT_EQ(mouseTank.box[2], 639);
  // The box alone could be right while the line is cut off, so one drawn pixel in column 639 is
  // required too.
  bool lastColumn = false;
  for (int y = 0; y < 480; ++y) lastColumn |= pixel(639, y) != 0;
  EXPECT_TRUE(lastColumn);
  EXPECT_EQ(mouseTankPosX, (639 - 64) * 1024);  // the frame's right edge is 64 px out
}

TEST_F(MouseTankTest, ResizeGrowsOnlyWhenBothAxesAgree) {
  frame();
  const Point grip = centreOf("MTank");
  vxMouseTankMouse(grip.x, grip.y, 2);
  EXPECT_EQ(mouseTankDrag, kMouseTankResizeDrag);
  // X has not changed, so the axes do not agree and the scale stays, but the move still becomes
  // the new anchor.
  vxMouseTankMouse(grip.x, grip.y + 20, 2);  // straight down
  EXPECT_EQ(mouseTankScale, 0x10000);
  vxMouseTankMouse(grip.x + 20, grip.y + 40, 2);  // the anchor followed the last move
  EXPECT_EQ(mouseTankScale, 0x14000);
  // This time only x changes, which again leaves the scale alone.
  vxMouseTankMouse(grip.x + 30, grip.y + 40, 2);
  EXPECT_EQ(mouseTankScale, 0x14000);
  // Many small diagonal moves push the scale against its upper limit, where it must stay.
  for (int i = 1; i <= 20; ++i) vxMouseTankMouse(grip.x + 30 + i, grip.y + 40 + i, 2);
  EXPECT_EQ(mouseTankScale, kMouseTankMaxScale);
  // The first of these moves jumps back by 51 and 61 pixels and the rest by one each, so both axes
  // shrink throughout and the lower limit is reached.
  for (int i = 1; i <= 30; ++i) vxMouseTankMouse(grip.x - i, grip.y - i, 2);
  EXPECT_EQ(mouseTankScale, kMouseTankMinScale);
}

TEST_F(MouseTankTest, ViewHighlightFollowsTheViewType) {
  const struct {
    int32_t view;
    Angle offset;
    int32_t row;
  } cases[] = {{5, 0, 7},       {5, 0x14000, 4}, {5, 0x10000, 11}, {5, 0x1234, -1}, {0, 0, 25},  {19, 0, 25},
               {1, 0, 24},      {16, 0, 23},     {17, 0, 21},      {14, 0, 22},     {9, 0, 12},  {10, 0, 26},
               {13, 0x4000, 29}, {20, 0, -1}};
  // View 5 is shared by several cameras, so the heading offset picks the row; an offset that
  // matches none gives -1. Views 0 and 19 lead to the same row.
  for (const auto& c : cases) EXPECT_EQ(vxMouseTankViewRow(c.view, c.offset), c.row) << c.view << " " << c.offset;

  frame();
  // Colour 4 marks the active view and 1 the others. After the change to view 3 the mark must
  // leave Cam04 as well as appear on Driver.
  EXPECT_EQ(colourOf("Cam04"), 4u);
  engineScenario.viewType = 3;
  frame();
  EXPECT_EQ(colourOf("Cam04"), 1u);
  EXPECT_EQ(colourOf("Driver"), 4u);
}

TEST_F(MouseTankTest, WingmanStatesColourTheirSymbols) {
  // Wingmen 1 and 3 are selected. Wingman 1 is also in state 1, so the test shows that blanking
  // wins over selection.
  selected = {false, true, false, true, false};
  panelInfo = {0, 1, 2, 3, 4};
  frame();
  // (W, S) of wingmen 1 to 4: state 1 blanks both; selection shows on W.
  EXPECT_EQ(colourOf("W1"), 0u);
  EXPECT_EQ(colourOf("S1"), 0u);
  // An unselected W has colour 1 and a selected one 2. S depends on the state alone: 4 for state
  // 2, 5 for state 3 and 0 for state 4.
  EXPECT_EQ(colourOf("W2"), 1u);
  EXPECT_EQ(colourOf("S2"), 4u);
  EXPECT_EQ(colourOf("W3"), 2u);
  EXPECT_EQ(colourOf("S3"), 5u);
  EXPECT_EQ(colourOf("W4"), 1u);
  EXPECT_EQ(colourOf("S4"), 0u);
  // State 0 gives wingman 1 its symbols back. State 9 has no colour of its own, so S2 and S3 must
  // still show 4 and 5 from the frame before.
  panelInfo = {0, 0, 9, 9, 9};  // unknown states leave S as it was
  frame();
  EXPECT_EQ(colourOf("W1"), 2u);
  EXPECT_EQ(colourOf("S1"), 1u);
  EXPECT_EQ(colourOf("S2"), 4u);
  EXPECT_EQ(colourOf("S3"), 5u);
}

// Every edge the faces select lies where a floating-point projection of the
// model puts it: both ends and the middle carry a drawn pixel.
TEST_F(MouseTankTest, LinesLieWhereAnIndependentProjectionPutsThem) {
  for (const int32_t scale : {0x10000, 0x18000, 0x8000}) {
    mouseTankScale = scale;
    // The odd fractions put the centre between pixels, so a wrong rounding moves lines by a whole
    // pixel. At the largest scale here the panel reaches 96 pixels out and still fits on the
    // screen, so its position is not corrected.
    mouseTankPosX = 300 * 1024 + 517;
    mouseTankPosY = 200 * 1024 + 100;
    frame();
    int edges = 0;
    ModelWriter& w = const_cast<ModelWriter&>(demo);
    for (int o = 0; o < w.objectCount(); ++o) {
      double ox, oy;
      offsetOf(w, o, &ox, &oy);
      const auto& obj = w.object(o);
      for (const Face& f : obj.faces) {
        const int v[3] = {f.v0, f.v1, f.v2};
        // Bit 4 selects the edge from v0 to v1, bit 2 from v1 to v2 and bit 1 from v2 back to v0.
        const uint32_t bits[3] = {4, 2, 1};
        for (int e = 0; e < 3; ++e) {
          if (!(f.flags & bits[e])) continue;
          ++edges;
          const FixVector& a = obj.vertices[v[e]];
          const FixVector& b = obj.vertices[v[(e + 1) % 3]];
          const Point pa = project(a.x + ox, a.y + oy), pb = project(b.x + ox, b.y + oy);
          EXPECT_NE(pixel(pa.x, pa.y), 0) << obj.name << " scale " << scale;
          EXPECT_NE(pixel(pb.x, pb.y), 0) << obj.name << " scale " << scale;
          const Point mid = project((a.x + b.x) / 2.0 + ox, (a.y + b.y) / 2.0 + oy);
          // The ends must match exactly, but between them a line has to choose whole pixels, so
          // the middle may be one pixel off in each direction.
          bool near = false;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) near |= pixel(mid.x + dx, mid.y + dy) != 0;
          EXPECT_TRUE(near) << obj.name << " scale " << scale;
        }
      }
    }
    // An edge flagged in two faces counts twice here and must be in the line list twice too.
    EXPECT_EQ(mouseTankLineCount, edges);
    // Nothing outside the projected frame.
    const Point lo = project(-64 * 1024.0, 64 * 1024.0), hi = project(64 * 1024.0, -64 * 1024.0);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (x < lo.x || x > hi.x || y < lo.y || y > hi.y) {
          ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
        }
  }
}

TEST_F(MouseTankTest, HitTestTakesTheDeepestOrLastFaceAndNeedsTwoNonZeroEdges) {
  // Root: a big triangle; its children: two overlapping ones at the same depth.
  ModelWriter m;
  // Coordinates are given in pixels and turned into model units at 1024 each. Flag 7 draws all
  // three edges.
  const auto tri = [&m](int o, double ax, double ay, double bx, double by, double cx, double cy) {
    const int a = m.addVertex(o, Fixed(ax * 1024), Fixed(ay * 1024), 0);
    const int b = m.addVertex(o, Fixed(bx * 1024), Fixed(by * 1024), 0);
    const int c = m.addVertex(o, Fixed(cx * 1024), Fixed(cy * 1024), 0);
    m.addFace(o, Face{a, b, c, face::kReference, c, 7});
  };
  const int root = m.addObject("MTank", {0, 0, 0});
  tri(root, 0, 0, 60, 0, 0, 60);
  const int fire = m.addObject("Fire", {0, 0, 0}, root);
  tri(fire, 10, 10, 30, 10, 10, 30);
  const int hatch = m.addObject("Hatch", {0, 0, 0}, root);
  tri(hatch, 20, 10, 40, 10, 20, 30);
  vxFreeMouseTank();
  load(m);
  // With the origin at (100, 200) the 60-pixel root triangle lies wholly on the screen.
  mouseTankPosX = 100 * 1024;
  mouseTankPosY = 200 * 1024;
  frame();
  const struct {
    Point model;  // pixels from the origin, y up
    int32_t object;
  } cases[] = {
      {{5, 40}, root},    // root only
      {{12, 12}, fire},   // inside Fire only
      {{22, 12}, hatch},  // in both: the later one at the same depth
      {{0, 30}, root},    // on the root's edge: one zero
      {{0, 0}, -1},       // on a corner: two zeros
      {{70, 5}, -1},      // outside
  };
  // (22, 12) lies in both children, and Hatch wins as the later one. On an edge one of the three
  // side tests is zero and the point still counts; on a corner two are zero and it does not.
  for (const auto& c : cases)
    EXPECT_EQ(vxMouseTankHitTest(100 + c.model.x, 200 - c.model.y), c.object) << c.model.x << "," << c.model.y;
}

TEST_F(MouseTankTest, AtMost600LinesAreKept) {
  ModelWriter m;
  const int root = m.addObject("MTank", {0, 0, 0});
  for (int i = 0; i < 700; ++i) {
    const int a = m.addVertex(root, Fixed((i % 100) * 1024), 0, 0), b = m.addVertex(root, Fixed((i % 100) * 1024), 10 * 1024, 0);
    // Each face is a line, since v1 and v2 are the same vertex and flag 4 draws just v0 to v1.
    // That asks for 700 lines, more than the list holds.
    m.addFace(root, Face{a, b, b, face::kReference, b, 4});
  }
  vxFreeMouseTank();
  load(m);
  frame();
  EXPECT_EQ(mouseTankLineCount, kMouseTankMaxLines);
}

TEST_F(MouseTankTest, ReplacedViewportIsDrawnIntoAndKeepsThePanelOnIt) {
  frame();
  Viewport* small = vxCreateViewport(2, 200, 150);
  ASSERT_NE(small, nullptr);
  extraViewports.push_back(small);
  // The first surface is cleared before the new viewport is used, so a pixel found there later
  // would mean that the panel still draws into the old one.
  vxFillSurface(surface(), kConvertedColour);
  frame(small);
  // The panel was centred at (320, 240), outside a 200 x 150 view, so it has to be brought back
  // before drawing.
  EXPECT_LE(mouseTank.box[2], 199);
  EXPECT_LE(mouseTank.box[3], 149);
  int drawn = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) drawn += pixel(x, y, small) != 0;
  EXPECT_GT(drawn, 100);
  for (int y = 0; y < 480; y += 2)
    for (int x = 0; x < 640; x += 2) ASSERT_EQ(pixel(x, y), 0);
}

TEST_F(MouseTankTest, PanelLargerThanTheScreenStaysInsideIt) {
  Viewport* tiny = vxCreateViewport(3, 100, 80);
  ASSERT_NE(tiny, nullptr);
  extraViewports.push_back(tiny);
  mouseTankScale = kMouseTankMaxScale;  // 384 px wide
  // The second frame starts from the position that the first one settled on, which must also hold
  // when no position can fit the panel.
  frame(tiny);
  frame(tiny);
  // The two spare rows below the view stay untouched.
  for (int y = 80; y < 82; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(pixel(x, y, tiny), 0);
  int drawn = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) drawn += pixel(x, y, tiny) != 0;
  // Something must still be drawn; an empty view would pass the check above as well.
  EXPECT_GT(drawn, 0);
}

TEST_F(MouseTankTest, IniValuesAreClampedAndSavedAsNumbers) {
  const std::string ini = scratch.file("BR_GAME.INI");
  const struct {
    const char *x, *y, *scale;
    int32_t wantX, wantY, wantScale;
  } cases[] = {
      {"532480", "368640", "98304", 532480, 368640, 98304},
      {"99999999", "5", "1048576", 0x3FFFFF, 5, kMouseTankMaxScale},
      {"0", "0", "5", 0, 0, kMouseTankMinScale},
  };
  vxFreeMouseTank();  // no screen bound: positions only kept within range
  for (const auto& c : cases) {
    plat::iniWriteString("MOUSETANK", "POSX", c.x, ini.c_str());
    plat::iniWriteString("MOUSETANK", "POSY", c.y, ini.c_str());
    plat::iniWriteString("MOUSETANK", "SCALE", c.scale, ini.c_str());
    // POSX 99999999 is cut to 0x3FFFFF and the scale is held between its two limits, while values
    // in range, such as 98304, pass unchanged.
    vxLoadMouseTankPos();
    EXPECT_EQ(mouseTankPosX, c.wantX);
    EXPECT_EQ(mouseTankPosY, c.wantY);
    EXPECT_EQ(mouseTankScale, c.wantScale);
  }
  // A missing key reads 65536.
  std::filesystem::remove(ini);
  vxLoadMouseTankPos();
  EXPECT_EQ(mouseTankPosX, 65536);
  EXPECT_EQ(mouseTankScale, 65536);
  mouseTankPosX = 1234;
  mouseTankPosY = 5678;
  mouseTankScale = 0x14000;
  // Numbers are saved as decimal text, so 0x14000 reads back as 81920.
  vxSaveMouseTankPos();
  char text[32];
  plat::iniGetString("MOUSETANK", "SCALE", "", text, sizeof text, ini.c_str());
  EXPECT_STREQ(text, "81920");
  // Zeroed first, so that the values below can come just from the saved settings.
  mouseTankPosX = mouseTankPosY = 0;
  vxLoadMouseTankPos();
  EXPECT_EQ(mouseTankPosX, 1234);
  EXPECT_EQ(mouseTankPosY, 5678);
  // With a viewport bound the position is kept on it.
  plat::iniWriteString("MOUSETANK", "POSX", "9999999", ini.c_str());
  load(demo);
  vxLoadMouseTankPos();
  // 9999999 is far beyond 640 columns; with a viewport bound the position ends on the last one,
  // 639.
  EXPECT_EQ(mouseTankPosX, 639 * 1024);
}

}  // namespace

namespace {

TEST(MouseTankInstall, HostEntriesReachThePanelAndTheDemoIniPlacesItOnScreen) {
  vxInstallMouseTank();
  MapScreenNeighbours& map = hostNeighbours.mapScreen;
  EXPECT_TRUE(map.initMouseTank && map.drawMouseTank && map.releaseMouseTank && map.loadMouseTankPos &&
              map.saveMouseTankPos);
  ASSERT_TRUE(mouseServices.mouseTankMouse);
  // The entry is installed but has no model to hit, so it must not claim the mouse.
  EXPECT_FALSE(mouseServices.mouseTankMouse(10, 10, 1));  // no panel loaded
  const std::string saved = engineHost.gameIni;
  engineHost.gameIni = (testsupport::demoDataDir() / "target" / "DATA" / "BR_GAME.INI").string();
  map.loadMouseTankPos();
  EXPECT_EQ(mouseTankScale, 0x10000);
  // At scale 1 the panel reaches 64 pixels from its centre, so a centre between 64 and 576 across
  // and 64 and 416 down keeps it whole.
  EXPECT_GT(mouseTankPosX >> 10, 64);
  EXPECT_LT(mouseTankPosX >> 10, 640 - 64);
  EXPECT_GT(mouseTankPosY >> 10, 64);
  EXPECT_LT(mouseTankPosY >> 10, 480 - 64);
  engineHost.gameIni = saved;
  // The steering of the hull handle: a turn keeps the speed, both 0 stop.
  commands.speedDemand = -0x30000;
  mouseTankServices.tankControl(0.0f, 0.0625f);
  EXPECT_EQ(commands.steering, 0x1000);
  EXPECT_EQ(commands.speedDemand, -0x30000);
  // Turn and speed both zero is a stop order, so here the speed demand is cleared as well.
  mouseTankServices.tankControl(0.0f, 0.0f);
  EXPECT_EQ(commands.speedDemand, 0);
  EXPECT_EQ(commands.steering, 0);
  // This test runs without the fixture, so it empties the global services itself.
  map = MapScreenNeighbours{};
  mouseServices.mouseTankMouse = nullptr;
  mouseTankServices = MouseTankServices{};
}

}  // namespace

namespace {

// The host's own services: a click on "Speed+" runs the command executor,
// which steps the speed demand.
TEST_F(MouseTankTest, DefaultServicesRunTheHostsCommands) {
  vxInstallMouseTankDefaults();
  // The defaults replaced all of the fixture's lambdas; the settings path is pointed back at the
  // scratch directory.
  mouseTankServices.gameIni = [this] { return scratch.file("BR_GAME.INI"); };
  commands.speedDemand = 0;
  frame();
  const Point p = centreOf("Speed+");
  EXPECT_EQ(vxMouseTankMouse(p.x, p.y, 1), 1);
  // One click lowers the demand by 0x10000: negative values are the faster forward direction.
  EXPECT_EQ(commands.speedDemand, -0x10000);
  commands.speedDemand = 0;
}

}  // namespace

namespace {

// A model whose child list loops back to the root, and a face whose corner
// lies past the vertices, is drawn without running away or reading past.
TEST_F(MouseTankTest, LoopingChildrenAndStrayCornersAreCut) {
  ModelObject& hull = mouseTank.model->object(static_cast<uint32_t>(mouseTankRows[rowOf("Hull")].object));
  ASSERT_LT(hull.childCount, kMaxChildren);
  // Hull now names the root as its child, so a walk without a guard would go round for ever. The
  // check above makes sure that the list has room.
  hull.children[hull.childCount++] = 0;
  ModelObject& fire = mouseTank.model->object(static_cast<uint32_t>(mouseTankRows[rowOf("Fire")].object));
  // Five past the vertex count is no valid corner, so lines that need it must be left out.
  fire.lods[0].faces.get()[0].v2 = fire.lods[0].vertexCount + 5;
  frame();
  const int32_t lines = mouseTankLineCount;
  EXPECT_GT(lines, 100);
  // A repeated walk would fill the line list to its limit, so a count below the limit shows that
  // the loop was cut.
  EXPECT_LT(lines, kMouseTankMaxLines);  // the root is not taken again
  // A second way to the same objects: each is still drawn once.
  ModelObject& root = mouseTank.model->object(0);
  ASSERT_LT(root.childCount, kMaxChildren);
  // Hull can now be reached from the root twice, without a loop this time. The equal line count
  // shows that objects are marked as taken, not just that the depth is limited.
  root.children[root.childCount++] = mouseTankRows[rowOf("Hull")].object;
  frame();
  EXPECT_EQ(mouseTankLineCount, lines);
  // Hit testing has to cope with the same damaged model and still find the right button.
  const Point p = centreOf("Hatch");
  EXPECT_EQ(vxMouseTankMouse(p.x, p.y, 1), 1);
  EXPECT_EQ(commandsRun, std::vector<int32_t>{46});
}

}  // namespace
