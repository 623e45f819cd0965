// The editor's start-up on a real X server (Xvfb): the windows come up where
// they belong, the demo scenario's road shows in its colour where the map's
// transform puts it, and the screen is saved as a picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "editor/document/MapView.h"
#include "editor/document/ScenarioDocument.h"
#include "editor/forms/EditorForms.h"
#include "editor/forms/HauptFormular.h"
#include "editor/forms/MapForm.h"
#include "editor/forms/ProjectForms.h"
#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Whether the colour lies within a pixel of the point.
bool ColourNear(const QImage& image, QPoint p, QRgb colour) {
  // Nine pixels are tried, so a rounding difference of one pixel between the transform and the
  // painter still matches. Points outside the image are skipped, and the mask drops alpha so that
  // just red, green and blue count.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      QPoint q = p + QPoint(dx, dy);
      if (image.rect().contains(q) && (image.pixel(q) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    }
  return false;
}

TEST(XvfbStartUp, StripOnTopAndTheRoadInItsColour) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  testsupport::ScratchDir install("xvfb-install");
  fs::path data = testsupport::demoDataDir();
  fs::copy(data / "target", install.path() / "target", fs::copy_options::recursive);
  fs::copy(data / "source", install.path() / "source", fs::copy_options::recursive);
  // Set ahead of the registry writes below, so that they go to a file in the scratch folder.
  setenv("BRANNOCH_REGISTRY", (install.path() / "registry.ini").c_str(), 1);
  plat::registryWrite(plat::kInstallKey, "Target", ((install.path() / "target").string() + "/").c_str());
  plat::registryWrite(plat::kInstallKey, "Source", ((install.path() / "source").string() + "/").c_str());
  // Answers a message box with OK at once, since nobody is there to close it and the test would
  // hang.
  plat::setMessageBoxHandler([](const char*, const char*) { return plat::kIdOk; });

  g_campaignChoice = [] { return 18; };
  g_renderStart = [](const std::string&) {};
  CreateEditorForms();
  THauptFormular& main = *Forms().HauptFormular;
  TMapForm& map = *Forms().MapForm;
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
  ASSERT_TRUE(scn::LoadCombatGroups((install.path() / "target" / "Scenario" / "Demo.scn").string()));

  // The middle of the road's second segment at the centre of the map.
  const auto& doc = scn::ScenarioDocument;
  const scn::TScnPath& road = doc.Paths[0];
  ASSERT_EQ(road.PathType, 1);
  // Follows NPNode[0] from the road's start node: a is the first node after the start and b the
  // one after that, so a to b is the second segment.
  int a = doc.PathNodes[doc.PathNodes[road.SENode[0]].NPNode[0]].Node;
  int b = doc.PathNodes[doc.PathNodes[doc.PathNodes[road.SENode[0]].NPNode[0]].NPNode[0]].Node;
  int mx = (doc.Nodes[a].X + doc.Nodes[b].X) / 2, my = (doc.Nodes[a].Y + doc.Nodes[b].Y) / 2;
  map.ScrollBarZ->setValue(200);
  // Zoom and scroll are set before MapToClient is asked, so the point belongs to the view on
  // screen. With mx = 800 the position is 800 / 16 - 4 = 46.
  map.SetScrollPositions(mx / 16 - 4, my / 16 - 4);
  QTest::qWait(200);
  scn::ClientPoint c = map.View().MapToClient(mx, my);
  QPoint onScreen = map.PaintBox1->mapToGlobal(QPoint(c.x, c.y));

  QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  // Saved ahead of the expectations, so a run that fails them still leaves a picture to look at.
  std::string file = (fs::current_path() / "editor_startup_screenshot.png").string();
  ASSERT_TRUE(screen.save(QString::fromStdString(file)));
  std::printf("screenshot: %s\n", file.c_str());

  EXPECT_EQ(main.geometry().top(), 0);
  EXPECT_EQ(main.height(), 80);
  QImage strip = main.grab().toImage();
  QPoint inStrip(main.width() / 2, 60);
  // grab() renders the strip by itself; an equal pixel on the real screen shows that no other
  // window covers it there.
  EXPECT_EQ(screen.pixel(main.mapToGlobal(inStrip)) & 0xFFFFFF, strip.pixel(inStrip) & 0xFFFFFF);
  uint32_t colour = scn::SegmentColour(road.PathType, doc.Nodes[b].X - doc.Nodes[a].X, doc.Nodes[b].Y - doc.Nodes[a].Y);
  EXPECT_TRUE(ColourNear(screen, onScreen, colour)) << "at " << onScreen.x() << "," << onScreen.y();
  // Below the 80 pixel strip, so the colour found cannot come from the strip.
  EXPECT_GT(onScreen.y(), 80);

  DestroyEditorForms();
  plat::setMessageBoxHandler(nullptr);
  unsetenv("BRANNOCH_REGISTRY");
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QApplication constructor, which picks the platform plugin from this variable.
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
