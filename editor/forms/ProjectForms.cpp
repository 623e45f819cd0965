/*
 * Asks for the theatre at start-up, starts the render engine for it and ties the editor's hooks to
 * the engine and the main window. SelectCampaign hands the chosen number to land::ChooseTheatre
 * and, if that succeeds, passes the texture base from land::g_theatre to the engine's start.
 * InitRender loads the textures, draws the first frames and then binds land::g_preview, whose
 * pictures come from RenderInto. The strike form and the behaviour-set editor are single shared
 * instances that LoadStartUpData fills.
 */
#include "ProjectForms.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>

#include "EditorForms.h"
#include "HauptFormular.h"
#include "editor/document/MessageList.h"
#include "editor/document/ScenarioDocument.h"
#include "editor/landscape/LandscapeCommon.h"
#include "editor/landscape/ProjectFiles.h"
#include "editor/landscape/TestRun.h"
#include "editor/landscape/Theatre.h"
#include "engine/core/DataPaths.h"

#include "editor/landscape/ObjBlkUnit.h"
#include "platform/window/Window.h"

// The engine library's exports the editor calls (linked at load time).
extern "C" {
void _vxInitRender();
void _vxLoadTextureLibs(const char* pathPrefix);
void _vxFreeScapeMesh();
void _vxLoadScapeMesh(const char* fileName);
void _vxFinalTextureLib();
void _vxSetRenderSize(int width, int height);
void _vxSetBackgroundColor(int red, int green, int blue);
void _vxSetScapeCameraPos(int camera, float x, float y, float z, float a, float b, float c);
void _vxSetScapePos(int index, float x, float y, float z, float a, float b, float c);
void _vxDisplayRenderCamera(plat::DeviceContext* dc, int camera);
}

std::function<int()> g_campaignChoice;
std::function<void(const std::string& textureBase)> g_renderStart;

TCampaignSelect::TCampaignSelect(QWidget* parent) : QDialog(parent) {
  setWindowTitle("CampaignSelect");
  setObjectName("CampaignSelect");
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* grid = new QGridLayout(this);
  const struct {
    int result;
    const char *name, *caption;
  } buttons[] = {{18, "btNormandy", "Normandy"}, {19, "btItaly", "Italy"},       {20, "btSarvath", "Sarvath"},
                 {22, "btCustom1", "Custom A"},  {23, "btCustom2", "Custom B"}, {24, "btCustom3", "Custom C"}};
  // Three buttons to a row: the fourth, btCustom1, has i = 3 and lands in row 1, column 0.
  int i = 0;
  for (const auto& b : buttons) {
    auto* button = new QPushButton(b.caption, this);
    button->setObjectName(b.name);
    button->setProperty("result", b.result);
    // The numbers start at 18, so they cannot be confused with the 0 that exec() returns when the
    // window is closed.
    connect(button, &QPushButton::clicked, this, [this, r = b.result] { done(r); });
    grid->addWidget(button, i / 3, i % 3);
    ++i;
  }
}

QPushButton* TCampaignSelect::Button(int result) const {
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->property("result").toInt() == result) return b;
  return nullptr;
}

std::string EditorDataPath(int folder) { return vxDataPath(folder); }

namespace {

constexpr int kHeldStartFrames = 4;

// One engine frame into a memory context of the picture's size, then its
// pixels into the picture in the desktop's format.
void RenderInto(land::DibImage& target) {
  // The copy below writes 16-bit pixels, so pictures of another depth are left untouched.
  if (!target.valid() || target.bpp != 16) return;
  plat::DeviceContext* dc = plat::createMemoryDC(target.width, target.height);
  if (!dc) return;
  _vxDisplayRenderCamera(dc, 0);
  int width = 0, height = 0;
  const std::vector<uint32_t>& pixels = plat::contextPixels(dc, &width, &height);
  // Copies the overlap of the two sizes, since the context reports its own width and height. The
  // source index uses the context's width, not the picture's.
  for (int y = 0; y < std::min(height, target.height); ++y) {
    uint16_t* row = target.row16(y);
    for (int x = 0; x < std::min(width, target.width); ++x) {
      // Red, green and blue sit in bits 16-23, 8-15 and 0-7: 0x00FF8040 gives 255, 128 and 64.
      const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
      row[x] = land::DesktopPixel(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
    }
  }
  // pixels is a reference obtained from the context, so the context is released after the last
  // read.
  plat::deleteMemoryDC(dc);
}

}  // namespace

// Fills the table through which the landscape code reaches the engine. InitRender calls it last,
// after the textures are loaded and the first frames drawn.
void BindPreviewEngine() {
  land::PreviewEngine& e = land::g_preview;
  e.freeScapeMesh = [] { _vxFreeScapeMesh(); };
  e.loadScapeMesh = [](const std::string& path) { _vxLoadScapeMesh(path.c_str()); };
  e.finalTextureLib = [] { _vxFinalTextureLib(); };
  e.setRenderSize = [](int w, int h) { _vxSetRenderSize(w, h); };
  e.setBackgroundColor = [](int r, int g, int b) { _vxSetBackgroundColor(r, g, b); };
  e.setScapeCameraPos = [](int camera, float x, float y, float z, float a, float b, float c) {
    _vxSetScapeCameraPos(camera, x, y, z, a, b, c);
  };
  e.setScapePos = [](int mesh, float x, float y, float z, float a, float b, float c) {
    _vxSetScapePos(mesh, x, y, z, a, b, c);
  };
  e.displayRenderCamera = RenderInto;
}

void InitRender(const std::string& textureBase) {
  _vxInitRender();
  _vxLoadTextureLibs(textureBase.c_str());
  // The engine holds back the pictures of its first frames; they are drawn
  // here, so that the first block previews are not black.
  for (int frame = 0; frame < kHeldStartFrames; ++frame) _vxDisplayRenderCamera(nullptr, 0);
  BindPreviewEngine();
}

bool SelectCampaign(QWidget* parent) {
  int result = 0;
  if (g_campaignChoice) {
    result = g_campaignChoice();
  } else {
    TCampaignSelect dialog(parent);
    result = dialog.exec();
  }
  // Closing the dialog gives 0. When ChooseTheatre refuses the number, the engine is not started.
  if (!land::ChooseTheatre(result, EditorDataPath)) return false;
  if (g_renderStart) g_renderStart(land::g_theatre.textureBase);
  else InitRender(land::g_theatre.textureBase);
  return true;
}

scn::ArtAirForm& StrikeForm() {
  static scn::ArtAirForm form;
  return form;
}

scn::BehSetEditor& BehaviourSetForm() {
  static scn::BehSetEditor editor;
  return editor;
}

// editorDir comes without a trailing backslash, as the path below adds its own.
void LoadStartUpData(const std::string& editorDir) {
  StrikeForm().Fill(scn::LoadArtAir(editorDir));
  scn::SetUpMacroBehaviourSets(editorDir);
  BehaviourSetForm().Create(scn::LoadBehSet(editorDir + "\\EditDirs\\ScnEdDat\\Data\\BehaviourSet.txt"));
  scn::UseMessageListServices();
}

// The two callbacks look the main window up when they run and do nothing while it is missing, so
// they can be installed before it exists. installTarget is read at once, so the install root must
// be known by this call.
void InstallProjectHooks() {
  land::g_projectHooks.setCaption = [](const std::string& caption) {
    if (Forms().HauptFormular) Forms().HauptFormular->setWindowTitle(FromCp1252(caption));
  };
  land::g_testRunHooks.minimise = [](bool minimised) {
    if (!Forms().HauptFormular) return;
    if (minimised) Forms().HauptFormular->showMinimized();
    else Forms().HauptFormular->showNormal();
  };
  land::g_testRunHooks.installTarget = EditorDataPath(land::kInstallRoot);
}
