// The tool palette.
#include "ToolForm.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

#include "EditorForms.h"
#include "HauptFormular.h"
#include "MapForm.h"
#include "editor/document/MapEditing.h"
#include "editor/landscape/LandscapeCommon.h"
#include "editor/landscape/Roads.h"

namespace {

// Null as long as no map form is registered, so callers test it before use.
TMapForm* Map() { return Forms().MapForm; }

void Redraw() {
  if (Map()) Map()->anzeige(0);
}

}  // namespace

// Fills two tab pages with buttons and boxes, then connects them to the map and to the landscape
// controls. Both pages need their grid layout and their tab before the first button is made: Place
// uses the layout, and ModeButton compares its page with tab 0.
TToolForm::TToolForm() {
  setObjectName("ToolForm");
  setWindowTitle("Tools");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  auto* scenario = new QWidget;
  auto* landscape = new QWidget;
  scenario->setLayout(new QGridLayout);
  landscape->setLayout(new QGridLayout);
  PageControl1->addTab(scenario, "Scenario");
  PageControl1->addTab(landscape, "Landscape");

  btNothing = ModeButton(scenario, "btNothing", "Key N", 0);
  btSettings = ModeButton(scenario, "btSettings", "Display Settings (Key S)", 8);
  btDefineArea = ModeButton(scenario, "btDefineArea", "Define Area", 3);
  // Path and road share mode 7 and differ only in the last argument, the road mode: 0 here, 1 for
  // btDefineRoad.
  btDefinePath = ModeButton(scenario, "btDefinePath", "Define Path (Key P)", 7, 0);
  btPreDefPos = ModeButton(scenario, "btPreDefPos", "Define Strongpoint", 9);
  btDefineRoad = ModeButton(scenario, "btDefineRoad", "Define Road (Key R)", 7, 1);
  btPlaceCG = ModeButton(scenario, "btPlaceCG", "Place combat group", 2);
  btLookAt = ModeButton(scenario, "btLookAt", "Look At", 1);
  btNothing->setChecked(true);
  btPlaceCG->setEnabled(false);
  cbSnapPath = Box(scenario, "cbSnapPath", "Snap", false);
  cbSnapPath->setEnabled(false);
  cbLinkNodes = Box(scenario, "cbLinkNodes", "Link Node", true);

  using D = scn::DisplayOptions;
  DisplayPaths = DisplayButton(scenario, "DisplayPaths", "Hide paths", &D::DisplayPaths);
  DisplayPathName = DisplayButton(scenario, "DisplayPathName", "Hide Pathnames", &D::DisplayPathName);
  DisplayAreas = DisplayButton(scenario, "DisplayAreas", "Hide Areas", &D::DisplayAreas);
  DisplayGroupsUnits = DisplayButton(scenario, "DisplayGroupsUnits", "Hide Units", &D::DisplayGroupsUnits);
  DisplayNodes = DisplayButton(scenario, "DisplayNodes", "Hide Nodes", &D::DisplayNodes);
  sbDisplayPreDefPosNodes =
      DisplayButton(scenario, "sbDisplayPreDefPosNodes", "Hide StrongPoint Nodes", &D::sbDisplayPreDefPosNodes);
  sbDisplayAreaNodes = DisplayButton(scenario, "sbDisplayAreaNodes", "Hide Areanodes", &D::sbDisplayAreaNodes);
  sbDisplayPathNodes = DisplayButton(scenario, "sbDisplayPathNodes", "Hide Pathnodes", &D::sbDisplayPathNodes);
  DisplayPathWidth = DisplayButton(scenario, "DisplayPathWidth", "Hide Pathwidth", &D::DisplayPathWidth);
  sbDisplayDirectionNodes =
      DisplayButton(scenario, "sbDisplayDirectionNodes", "Hide Directionnodes", &D::sbDisplayDirectionNodes);
  GroupUnitSwitch = DisplayButton(scenario, "GroupUnitSwitch", "Groups / Units", &D::GroupUnitSwitch);
  Direction = DisplayButton(scenario, "Direction", "Hide Unit/Group Direction", &D::Direction);
  // Switching between groups and units ends any choice of a symbol.
  connect(GroupUnitSwitch, &QToolButton::toggled, this, [] {
    if (!Map()) return;
    Map()->Editor().State().SelectedObject = 0;
    Map()->ChangeMapMode(0);
    scn::CombatGroupTreeSelection() = {};
  });
  SpeedButton1 = new QToolButton;
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setText("Disp");
  SpeedButton1->setCheckable(true);
  Place(SpeedButton1, scenario);
  // This switch goes to the landscape code rather than to a display option of the map, so it is
  // built by hand instead of through DisplayButton.
  connect(SpeedButton1, &QToolButton::toggled, this, [](bool down) {
    land::ShowRoadTextures(down ? 1 : 0);
    Redraw();
  });

  btLNothing = ModeButton(landscape, "btLNothing", "", 0);
  btLNothing->setChecked(true);
  btSelectArea = ModeButton(landscape, "btSelectArea", "Select Rectangle", 11);
  btPaintGround = ModeButton(landscape, "btPaintGround", "Freehand", 10);
  btDrawLine = ModeButton(landscape, "btDrawLine", "Draw Line", 12);
  // Replaces the short caption ModeButton cuts from the name, which would be "Dra".
  btDrawLine->setText("Line");
  btFilledRect = ModeButton(landscape, "btFilledRect", "Draw Rectangle", 13);
  btFilledRect->setText("Rect");
  btPickTexture = ModeButton(landscape, "btPickTexture", "Pick Texture", 14);
  btIllegalComb = new QToolButton;
  btIllegalComb->setObjectName("btIllegalComb");
  btIllegalComb->setToolTip("Jump to next illegal combination");
  btIllegalComb->setEnabled(false);
  Place(btIllegalComb, landscape);
  // The map generator enables it and answers its click (GotoNextIllegalCombination).
  CheckBox1 = Box(landscape, "CheckBox1", "Gnd:", true);
  CheckBox2 = Box(landscape, "CheckBox2", "R+R:", true);
  CheckBox3 = Box(landscape, "CheckBox3", "Obj:", true);
  cbCopyLayer0 = Box(landscape, "cbCopyLayer0", "Copy 0", false);
  cbCopyLayer2 = Box(landscape, "cbCopyLayer2", "Copy 2", false);
  cbCopyLayer3 = Box(landscape, "cbCopyLayer3", "Copy 3", false);
  cbShading = Box(landscape, "cbShading", "Shading:", false);
  cbAutoLink = Box(landscape, "cbAutoLink", "AutoLnk", true);
  cbHeightMap = Box(landscape, "cbHeightMap", "Heightm", false);
  cbDispScan = Box(landscape, "cbDispScan", "Scan:", false);
  cbTexObj = Box(landscape, "cbTexObj", "TexObj", true);

  // Layer 0 is either drawn or copied, never both.
  connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
    if (on) cbCopyLayer0->setChecked(false);
    RefreshLayerView();
  });
  connect(cbCopyLayer0, &QCheckBox::toggled, this, [this](bool on) {
    if (on) CheckBox1->setChecked(false);
    RefreshLayerView();
  });
  for (QCheckBox* b : {CheckBox2, CheckBox3, cbShading, cbHeightMap})
    connect(b, &QCheckBox::toggled, this, [this] { RefreshLayerView(); });
  // Switching the scan display on brings the height map with it; switching it off leaves the
  // height map as it is.
  connect(cbDispScan, &QCheckBox::toggled, this, [this](bool on) {
    Redraw();
    if (on) cbHeightMap->setChecked(true);
  });
  // A page change returns the map to mode 0, so no tool of the page now hidden stays active.
  connect(PageControl1, &QTabWidget::currentChanged, this, [] {
    if (Map()) Map()->ChangeMapMode(0);
  });
  // Finds only boxes that already exist, so it has to follow the last call of Box. One handler
  // serves them all, as SyncLandscapeControls copies the whole set each time.
  for (QCheckBox* b : findChildren<QCheckBox*>())
    connect(b, &QCheckBox::toggled, this, [this] { SyncLandscapeControls(); });
  // The starting states were set before anything was connected, so they are copied once by hand.
  SyncLandscapeControls();
  PageControl1->setCurrentIndex(1);  // "Landscape" as designed
  adjustSize();
  move(0, y());
}

// Makes a checkable button that puts the map into the given mode, and files it under its name for
// ShowMode and Button. The caption is three letters after the two-letter prefix: "btSettings"
// gives "Set".
QToolButton* TToolForm::ModeButton(QWidget* page, const char* name, const char* hint, int mode, int roadMode) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setText(QString(name).mid(2, 3));
  b->setCheckable(true);
  Place(b, page);
  modeButtons_[name] = b;
  bool scenarioPage = page == PageControl1->widget(0);
  // Listens to clicked, not toggled, so the setChecked calls in ShowMode do not change the mode
  // again.
  connect(b, &QToolButton::clicked, this, [this, mode, roadMode, scenarioPage] {
    TMapForm* map = Map();
    if (!map) return;
    // A negative road mode means the button has none of its own, and the editor keeps its current
    // one.
    if (roadMode >= 0) map->Editor().State().RoadMode = roadMode;
    map->ChangeMapMode(mode);
    // Clicking a pressed button would release it, although its mode is still active; ShowMode
    // presses it again and releases the others.
    ShowMode(mode, map->Editor().State().RoadMode);
    // The map's keys work at once after a scenario tool is chosen.
    if (scenarioPage && map->isVisible() && map->isEnabled()) map->setFocus();
  });
  return b;
}

// Ties a button to one flag of the map's display options through a member pointer, so one handler
// fits every option. The caption is the end of the name: "DisplayPaths" gives "aths".
QToolButton* TToolForm::DisplayButton(QWidget* page, const char* name, const char* hint,
                                      bool scn::DisplayOptions::*option) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setText(QString(name).right(4));
  b->setCheckable(true);
  // Starts from the defaults of a fresh DisplayOptions, before the connection, so this neither
  // writes to the map nor redraws it.
  b->setChecked(scn::DisplayOptions{}.*option);
  Place(b, page);
  connect(b, &QToolButton::toggled, this, [option](bool down) {
    if (Map()) Map()->Display().*option = down;
    Redraw();
  });
  return b;
}

QCheckBox* TToolForm::Box(QWidget* page, const char* name, const char* text, bool checked) {
  auto* b = new QCheckBox(text);
  b->setObjectName(name);
  b->setChecked(checked);
  Place(b, page);
  return b;
}

// Lays widgets out in two columns in the order they are created, counting per page: the fourth
// widget has n = 3 and goes to row 1, column 1. The page must already have a QGridLayout, since
// the cast is unchecked. Adding the widget also makes it a child of the page.
void TToolForm::Place(QWidget* w, QWidget* page) {
  auto* grid = static_cast<QGridLayout*>(page->layout());
  int& n = rows_[page];
  grid->addWidget(w, n / 2, n % 2);
  ++n;
}

// Copies the boxes into the controls the landscape code reads, so that code needs no access to
// this window. A new box needs a line here, or its state stays inside the palette.
void TToolForm::SyncLandscapeControls() {
  auto& c = land::g_controls;
  c.showCombinations = CheckBox1->isChecked();
  c.showOverlay = CheckBox2->isChecked();
  c.showObjects = CheckBox3->isChecked();
  c.cbCopyLayer0 = cbCopyLayer0->isChecked();
  c.cbCopyLayer2 = cbCopyLayer2->isChecked();
  c.cbCopyLayer3 = cbCopyLayer3->isChecked();
  c.cbShading = cbShading->isChecked();
  c.cbAutoLink = cbAutoLink->isChecked();
  c.cbHeightMap = cbHeightMap->isChecked();
  c.cbDispScan = cbDispScan->isChecked();
  c.cbTexObj = cbTexObj->isChecked();
}

void TToolForm::RefreshLayerView() {
  // The landscape recomputes its combinations and the palette refreshes
  // here (RecalcCombinationsIfDirty, RefreshLayer1View); the map redraws.
  Redraw();
}

void TToolForm::ShowMode(int mode, int roadMode) {
  const char* name = scn::ModeButton(mode, roadMode);
  if (!name) return;  // the drag modes press no button
  // The buttons belong to no exclusive group; this loop keeps one pressed. Mode 0 also presses
  // btLNothing, so the landscape page shows its neutral button too.
  for (auto& [n, b] : modeButtons_) b->setChecked(n == name || (mode == 0 && n == "btLNothing"));
}

// Searches the mode buttons first, then all tool buttons by object name, which also finds the
// display buttons. The result is null for an unknown name.
QToolButton* TToolForm::Button(const std::string& name) const {
  auto it = modeButtons_.find(name);
  if (it != modeButtons_.end()) return it->second;
  return findChild<QToolButton*>(QString::fromStdString(name));
}

// Takes its direction from the scan box and sets both boxes alike. Going off, it clears the height
// map too, which the handler of cbDispScan does not do.
void TToolForm::ToggleHeightScanDisplay() {
  bool on = !cbDispScan->isChecked();
  cbHeightMap->setChecked(on);
  cbDispScan->setChecked(on);
}

// Passes keys on to the map, so its shortcuts also work while the palette has the focus.
void TToolForm::keyPressEvent(QKeyEvent* e) {
  if (Map()) Map()->HandleKey(e->key(), e->modifiers());
}

void TToolForm::keyReleaseEvent(QKeyEvent* e) {
  if (Map()) Map()->HandleKeyRelease(e->key(), e->modifiers());
}

// Keeps the main window's "Selector" check in step with the palette; closeEvent clears it again.
// Without a main form there is nothing to update.
void TToolForm::showEvent(QShowEvent*) {
  if (Forms().HauptFormular) Forms().HauptFormular->SetWindowCheck("Selector", true);
}

void TToolForm::closeEvent(QCloseEvent* e) {
  if (Forms().HauptFormular) Forms().HauptFormular->SetWindowCheck("Selector", false);
  e->accept();
}
