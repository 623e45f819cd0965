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

extern "C" void _vxInitRender();
extern "C" void _vxLoadTextureLibs(const char* pathPrefix);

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
  int i = 0;
  for (const auto& b : buttons) {
    auto* button = new QPushButton(b.caption, this);
    button->setObjectName(b.name);
    button->setProperty("result", b.result);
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

void InitRender(const std::string& textureBase) {
  _vxInitRender();
  _vxLoadTextureLibs(textureBase.c_str());
}

bool SelectCampaign(QWidget* parent) {
  int result = 0;
  if (g_campaignChoice) {
    result = g_campaignChoice();
  } else {
    TCampaignSelect dialog(parent);
    result = dialog.exec();
  }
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

void LoadStartUpData(const std::string& editorDir) {
  StrikeForm().Fill(scn::LoadArtAir(editorDir));
  scn::SetUpMacroBehaviourSets(editorDir);
  BehaviourSetForm().Create(scn::LoadBehSet(editorDir + "\\EditDirs\\ScnEdDat\\Data\\BehaviourSet.txt"));
  scn::UseMessageListServices();
}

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
