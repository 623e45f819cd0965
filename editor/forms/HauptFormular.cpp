// The main window.
#include "HauptFormular.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include "EditorForms.h"
#include "MapForm.h"
#include "ComGroForm.h"
#include "GlobalSetForm.h"
#include "ScriptForms.h"
#include "ListForms.h"
#include "ProjectForms.h"
#include "SettingsForms.h"
#include "ToolForm.h"
#include "editor/document/DocumentEdit.h"
#include "editor/document/FileNames.h"
#include "editor/document/ScenarioDocument.h"
#include "editor/landscape/LandscapeCommon.h"
#include "editor/landscape/Generator.h"
#include "editor/landscape/LoadLandscape.h"
#include "editor/landscape/ObjBlkUnit.h"
#include "editor/landscape/ProjectFiles.h"
#include "editor/landscape/TestRun.h"

namespace {

// Prepare runs this through DialogFilters and splits it at each double semicolon. Heightmaps and
// texture sets appear here but not in the save filter, so they can be picked for opening only.
constexpr const char* kOpenFilter =
    "Ostrel Project (*.QXP)|*.QXP|Scenario (*.SCN)|*.SCN|Heightmap (*.BMP)|*.BMP|Landscape (*.SCP)|*.SCP|"
    "Textureset (*.TXS)|*.TXS|Mapgenerator settings (*.MGS)|*.MGS|Object blocks (*.OBS)|*.OBS";
constexpr const char* kSaveFilter =
    "Ostrel Project (*.QXP)|*.QXP|Scenario (*.SCN)|*.SCN|Landscape (*.SCP)|*.SCP|"
    "Mapgenerator settings (*.MGS)|*.MGS|Object blocks (*.OBS)|*.OBS";
constexpr const char* kFinalDataFilter = "Final Data (*.DAT)|*.DAT";

TMapForm* Map() { return Forms().MapForm; }

// Does nothing without a map window, so handlers can call it unconditionally after changing a
// display setting.
void Redraw() {
  if (Map()) Map()->anzeige(0);
}

// Shows a dialog modally; the chosen file, or empty when cancelled.
std::string RunDialog(QFileDialog* dialog) {
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return ToCp1252(dialog->selectedFiles().front());
}

// Sets up one of the map window's shared dialogs. The settings stay on the dialog afterwards,
// which Merge relies on. The accept mode is left alone, so callers that open files set it
// themselves. Qt adds defaultExt to a name typed without a suffix: "Valley" with "nix" becomes
// "Valley.nix".
void Prepare(QFileDialog* dialog, const char* filter, const std::string& folder, const char* defaultExt) {
  dialog->setNameFilters(QString::fromStdString(scn::DialogFilters(filter)).split(";;"));
  dialog->setDirectory(FromCp1252(folder));
  dialog->selectFile(FromCp1252(scn::ProposedFileName(scn::ScenarioDocument.ProjectFileName)));
  dialog->setDefaultSuffix(defaultExt);
}

}  // namespace

// Builds the tool bar, the menus and the document observer but loads nothing. Campaign choice,
// hooks and the default landscape wait for FirstShow, when the other windows can be placed as
// well.
THauptFormular::THauptFormular() {
  setObjectName("HauptFormular");
  setWindowTitle("Missionsmith");
  QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
  // The strip is 80 pixels high, and FirstShow places the tool and map windows at y 80 to start
  // right below it. Change these numbers together.
  setGeometry(0, 0, screen.width(), 80);

  auto* bar = addToolBar("Tools");
  bar->setMovable(false);
  // Takes the member pointer by reference so that the new button lands in the public field. Adding
  // it to the bar gives it a parent, which frees it with the window.
  auto button = [&](QPushButton*& b, const char* name, const char* caption, std::function<void()> action) {
    b = new QPushButton(caption);
    b->setObjectName(name);
    bar->addWidget(b);
    connect(b, &QPushButton::clicked, this, std::move(action));
  };
  button(btLoad, "btLoad", "Load", [this] { Open(); });
  button(btSave, "btSave", "Save", [this] { Save(); });
  button(btScriptList, "btScriptList", "Script", [] {
    if (Forms().ScriptList) Forms().ScriptList->show();
  });
  button(btBehaviourList, "btBehaviourList", "Behaviour", [] { ShowBehaviourSetEditor(-1); });
  button(btFinalData, "btFinalData", "Final Data", [this] { FinalData(); });
  button(btExecGame, "btExecGame", "Game", [this] { Game(); });
  button(btGameTemp, "btGameTemp", "German", [this] { btGameTempClick(); });
  button(Button1, "Button1", "US", [this] { StartTestRun(22); });
  cbGenerateMap = new QCheckBox("GenMapDat");
  cbGenerateMap->setObjectName("cbGenerateMap");
  bar->addWidget(cbGenerateMap);
  cbStartVariation = new QComboBox;
  cbStartVariation->setObjectName("cbStartVariation");
  cbStartVariation->addItems({"ABC", "A", "B", "C"});
  cbStartVariation->setCurrentIndex(0);
  bar->addWidget(cbStartVariation);
  // Connected after the first entry is selected, so the handler does not run during construction.
  // The map counts one lower than the list: "ABC" is index 0 and gives -1, "A" gives 0 and "C"
  // gives 2.
  connect(cbStartVariation, &QComboBox::currentIndexChanged, this, [](int index) {
    if (Map()) Map()->Display().StartVariation = index - 1;
    Redraw();
  });
  tbShadingScale = new QSlider(Qt::Horizontal);
  tbShadingScale->setObjectName("tbShadingScale");
  // Qt's default maximum of 99 stays in force, so the slider hands on values from 1 to 99 and
  // cannot set a scale of zero.
  tbShadingScale->setMinimum(1);
  tbShadingScale->setValue(1);
  tbShadingScale->setMaximumWidth(100);
  bar->addWidget(tbShadingScale);
  connect(tbShadingScale, &QSlider::valueChanged, this, [](int v) {
    land::g_controls.shadingScale = v;
    // The landscape recomputes its shading here (RefreshShading).
    Redraw();
  });
  // Each entry pairs the address of a label field with its object name, so the loop can fill the
  // fields themselves. Only the first entry names std::pair; the element type is deduced from it
  // and the bare braces convert to it.
  for (auto [label, name] : {std::pair{&lbNodeCnt, "lbNodeCnt"}, {&lbPathCnt, "lbPathCnt"}, {&Label1, "Label1"},
                             {&Label2, "Label2"}}) {
    *label = new QLabel;
    (*label)->setObjectName(name);
    (*label)->setMinimumWidth(80);
    bar->addWidget(*label);
  }
  // The event carries only its kind, and the text is read from the document at that moment. The
  // returned number must be kept, as the destructor needs it to take this observer out again.
  nodeObserver_ = scn::AddDocumentObserver([this](scn::DocumentEvent e) {
    if (e == scn::DocumentEvent::NodeCountChanged) lbNodeCnt->setText(FromCp1252(scn::ScenarioDocument.NodeCounterText));
    if (e == scn::DocumentEvent::UnitTotalsChanged) lbPathCnt->setText(FromCp1252(scn::ScenarioDocument.StatusText));
  });

  QMenu* file = menuBar()->addMenu("File");
  menus_["File"] = file;
  AddItem(file, "Open", [this] { Open(); });
  AddItem(file, "Save", [this] { Save(); });
  file->addSeparator();
  AddItem(file, "Merge Areas", [this] { Merge(scn::MergeKind::Areas); });
  AddItem(file, "Merge Path", [this] { Merge(scn::MergeKind::Paths); });
  AddItem(file, "Merge Units", [this] { Merge(scn::MergeKind::Units); });
  AddItem(file, "Merge BehaviourSets", [] {});
  AddItem(file, "Merge Strongpoints", [this] { Merge(scn::MergeKind::Strongpoints); });
  file->addSeparator();
  AddItem(file, "Exit", [this] { close(); });

  QMenu* edit = menuBar()->addMenu("Edit");
  menus_["Edit"] = edit;
  QAction* undo = AddItem(edit, "Undo", [] { scn::Undo(); }, false, false, "Ctrl+Z");
  QAction* redo = AddItem(edit, "Redo", [] { scn::Redo(); }, false, false, "Ctrl+R");
  AddItem(edit, "Copy", [] {});
  AddItem(edit, "Paste", [] {
    // The landscape clipboard starts a floating paste here (BeginPasteFromOwnClipboard).
  });
  AddItem(edit, "Link Nodes", [] {}, true, true);
  // The document is asked again each time the menu opens. The two action pointers are captured by
  // value because the local variables are gone by then.
  connect(edit, &QMenu::aboutToShow, this, [undo, redo] {
    undo->setEnabled(scn::CanUndo());
    redo->setEnabled(scn::CanRedo());
  });

  QMenu* global = menuBar()->addMenu("Global");
  menus_["Global"] = global;
  AddItem(global, "Settings", [] {
    if (Forms().GlobalSetForm) Forms().GlobalSetForm->show();
  });
  AddItem(global, "Border", [] { Forms().BorderForm->show(); });
  AddItem(global, "Weather", [] { Forms().WeatherForm->show(); });
  AddItem(global, "Artillery/Airstrikes", [] { ShowArtAirForm(); });
  AddItem(global, "Mission Goals", [] { ShowMissionGoals(); });

  QMenu* display = menuBar()->addMenu("Display");
  menus_["Display"] = display;
  auto* blocks = new QActionGroup(this);
  // The exclusive group makes the three sizes behave like radio buttons, with "Map 1x1" ticked at
  // the start. Each lambda captures its own n, so "Map 2x2" sets a block size of 2.
  blocks->setExclusive(true);
  for (int n = 1; n <= 3; ++n) {
    std::string caption = "Map " + std::to_string(n) + "x" + std::to_string(n);
    QAction* a = AddItem(display, caption.c_str(), [n] {
      if (Map()) Map()->Display().MapBlockSize = n;
      Redraw();
    }, true, n == 1);
    blocks->addAction(a);
  }
  AddItem(display, "Grid", [this] {
    // The item is looked up when it is clicked, by which time AddItem has registered it and Qt has
    // toggled its mark. isChecked() therefore gives the new state.
    if (Map()) Map()->Display().Grid = Item("Grid")->isChecked();
    Redraw();
  }, true);
  AddItem(display, "Meter", [this] {
    if (Map()) Map()->Display().Meter = Item("Meter")->isChecked();
  }, true, true);

  QMenu* window = menuBar()->addMenu("Window");
  menus_["Window"] = window;
  AddItem(window, "Map", [] { Map()->show(); }, false, false, "Ctrl+M");
  AddItem(window, "Combat Groups", [] {
    if (Forms().ComGroForm) Forms().ComGroForm->show();
  }, false, false, "Ctrl+C");
  AddItem(window, "Combat Scripts", [] {
    if (Forms().ScriptList) Forms().ScriptList->show();
  }, false, false, "Ctrl+S");
  AddItem(window, "Selector", [] {
    // The texture and object palette shows here.
  });
  for (const char* caption : {"Map Generator", "Project", "User Defined Types", "ObjTex Combine"})
    AddItem(window, caption, [] {
      // The landscape and project windows show here.
    });
  // The window items carry the check marks their windows set.
  Item("Map")->setCheckable(true);
  // An action that is not checkable shows no mark, so SetWindowCheck depends on this for both
  // "Map" and "Selector".
  Item("Selector")->setCheckable(true);

  QMenu* map = menuBar()->addMenu("Map");
  menus_["Map"] = map;
  AddItem(map, "GenerateBMP", [] {
    // The map-bitmap export opens here.
  });
  AddItem(map, "Crop", [] {});
  AddItem(map, "Crop Ground", [] {}, true);
  AddItem(map, "Crop Street/Shadow", [] {}, true);
  AddItem(map, "Crop Objects", [] {}, true, true);

  QMenu* hidden = menuBar()->addMenu("Ulvo");
  menus_["Ulvo"] = hidden;
  // Only the menu's entry in the bar is hidden. Its items stay in items_, and TBehSetC::Open still
  // reads the mark of "Modify BehaviourSet" through Item().
  hidden->menuAction()->setVisible(false);
  AddItem(hidden, "SarvathAI", [this] { StartTestRun(land::kRunAIProbe); });
  AddItem(hidden, "GameProject", [this] { StartTestRun(0); });
  AddItem(hidden, "Modify BehaviourSet", [] {}, true);

  AskLanguageQuit = [this] {
    return QMessageBox::question(this, " ", "Language dependent data has been changed! Do you really want to quit?",
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  };
}

// The observer lambda holds this window's pointer, so it has to be removed before the labels it
// writes to are gone.
THauptFormular::~THauptFormular() { scn::RemoveDocumentObserver(nodeObserver_); }

// The caption serves as menu text, as key in items_ and, without spaces and slashes, as object
// name: "Crop Street/Shadow" becomes "CropStreetShadow". A repeated caption would replace the
// earlier entry in items_, so captions must differ across all menus, not just within one.
QAction* THauptFormular::AddItem(QMenu* menu, const char* caption, std::function<void()> action, bool checkable,
                                 bool checked, const char* shortcut) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(QString(caption).remove(' ').remove('/'));
  a->setCheckable(checkable);
  a->setChecked(checked);
  if (shortcut) {
    a->setShortcut(QKeySequence(shortcut));
    a->setShortcutContext(Qt::WindowShortcut);
  }
  // A check item toggles its own mark before its action runs.
  connect(a, &QAction::triggered, this, [action = std::move(action)] { action(); });
  items_[caption] = a;
  return a;
}

// Uses find rather than the index operator, which would add a null entry for an unknown caption
// and could not be used in a const method. Callers get null for a caption that was not registered.
QAction* THauptFormular::Item(const std::string& caption) const {
  auto it = items_.find(caption);
  return it == items_.end() ? nullptr : it->second;
}

QMenu* THauptFormular::Menu(const std::string& caption) const {
  auto it = menus_.find(caption);
  return it == menus_.end() ? nullptr : it->second;
}

void THauptFormular::SetWindowCheck(const std::string& item, bool checked) {
  if (QAction* a = Item(item)) a->setChecked(checked);
}

void THauptFormular::btGameTempClick() { StartTestRun(14); }

// The tool bar choices are copied into the hooks before PrepareTestRun is called. The variation
// travels as the visible text, such as "ABC" or "B", unlike the map display, which gets the list
// index minus one.
void THauptFormular::StartTestRun(int options) {
  land::g_testRunHooks.startVariation = cbStartVariation->currentText().toStdString();
  land::g_testRunHooks.generateMap = cbGenerateMap->isChecked();
  land::PrepareTestRun(options);
  Redraw();
}

// The map mode is reset only once a file has been chosen, so cancelling leaves both mode and
// document alone. The reset comes before the load, and the redraw follows it to show the new
// content.
void THauptFormular::Open() {
  QFileDialog* dialog = Map()->OpenDialog1();
  Prepare(dialog, kOpenFilter, QDir::currentPath().toStdString() + "/Projects", "nix");
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  std::string chosen = RunDialog(dialog);
  if (chosen.empty()) return;
  Map()->ChangeMapMode(0);
  land::OpenByExtension(chosen);
  Redraw();
}

void THauptFormular::Save() {
  QFileDialog* dialog = Map()->SaveDialog1();
  Prepare(dialog, kSaveFilter, QDir::currentPath().toStdString() + "/Projects", "nix");
  std::string chosen = RunDialog(dialog);
  if (chosen.empty()) return;
  Map()->ChangeMapMode(0);
  land::SaveByExtension(chosen);
}

// The merge menu entries differ only in the kind they pass. Cancelling returns before the document
// is touched.
void THauptFormular::Merge(scn::MergeKind kind) {
  // The open dialog as its last use left it: filter, folder and name.
  QFileDialog* dialog = Map()->OpenDialog1();
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  std::string chosen = RunDialog(dialog);
  if (chosen.empty()) return;
  scn::RunMerge(kind, chosen);
  Redraw();
}

void THauptFormular::FinalData() {
  QFileDialog* dialog = Map()->SaveDialog1();
  Prepare(dialog, kFinalDataFilter, QDir::currentPath().toStdString() + "/Scenario", "DAT");
  std::string chosen = RunDialog(dialog);
  if (chosen.empty()) return;
  // The cut takes off everything from the first point, not just the last suffix: a choice of
  // "Raid.v2.DAT" leaves a path ending in "Raid".
  LastFinalDataPath = scn::CutAtFirstDot(chosen);
  land::SaveAndGenerateFinalData(LastFinalDataPath, EditorDataPath(33));
}

void THauptFormular::Game() {
  QFileDialog* dialog = Map()->OpenDialog1();
  // Uses the same dialog object as Open and Merge. After this call a merge starts from the
  // Scenario folder and the DAT filter until Open prepares the dialog again.
  Prepare(dialog, kFinalDataFilter, QDir::currentPath().toStdString() + "/Scenario", "DAT");
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  std::string chosen = RunDialog(dialog);
  if (chosen.empty()) return;
  LastGamePath = scn::CutAtFirstDot(chosen);
  land::RunTestRunner(LastGamePath);
}

// Qt sends this event on later showings too, so shown_ limits the start-up to one run. It is set
// before FirstShow because that call opens a campaign choice and other windows, during which
// further events can arrive.
void THauptFormular::showEvent(QShowEvent*) {
  if (shown_) return;
  shown_ = true;
  FirstShow();
}

void THauptFormular::FirstShow() {
  // The theatre fixes the folders for the rest of the run; without one the
  // editor has nothing to load and ends.
  if (!SelectCampaign(this)) {
    // QApplication::exit has no effect before the event loop runs, and the first show event can
    // come earlier than that. The zero timer delays the call until the loop is handling events.
    QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
    return;
  }
  // The hooks are installed and the scenario is cleared before any window is shown or the
  // landscape loaded, so those steps start from an empty document.
  InstallProjectHooks();
  InstallListForms();
  scn::ClearScenario();
  if (Forms().ToolForm) {
    Forms().ToolForm->move(0, 80);
    Forms().ToolForm->show();
  }
  if (Map()) {
    QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                    : QRect(0, 0, 1024, 768);
    // Leaves 200 pixels free on the right and 100 below the map. On a 1920 by 1080 screen the map
    // is 1720 by 900 and ends at y 980.
    Map()->setGeometry(0, 80, screen.width() - 200, screen.height() - 180);
    Map()->show();
  }
  // The combat-group window shows here.
  QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
  // A folder that is already set is kept; the current directory only fills an empty one, and it
  // must do so before the default landscape is loaded.
  if (land::g_folders.editorDir.empty()) land::g_folders.editorDir = QDir::currentPath().toStdString();
  land::LoadDefaultLandscape(screen.width(), screen.height());
  // The map window takes over the landscape's size only if the width is above 8; otherwise it
  // keeps the size it has.
  if (Map() && land::MapWidth() > 8) Map()->SetLandscapeSize(land::MapWidth(), land::MapHeight());
}

// Asks up to two questions, first about language texts and then about unsaved work. Refusing the
// first keeps the window open and skips the second. With nothing changed, the window closes
// without a question.
void THauptFormular::closeEvent(QCloseEvent* e) {
  const auto& doc = scn::ScenarioDocument;
  bool textsChanged = doc.Language.TextsModified;
  for (bool m : doc.Language.MemoModified) textsChanged = textsChanged || m;
  if (textsChanged && !AskLanguageQuit()) {
    e->ignore();
    return;
  }
  // A part opened outside its project joins this test with the project window.
  bool changed = doc.ScenarioChanged || land::MapGenSettingsChanged || land::ObjectBlocksChanged;
  // One changed layer is enough, just like one changed memo above, because the flags are only ever
  // joined by "or".
  for (const auto& layer : land::Layers) changed = changed || layer.changed;
  // The save query appears only if something has changed, since the right side is not evaluated
  // otherwise. Answer 3 keeps the window open, and every other answer lets it close.
  if (changed && scn::ShowSaveQuery(doc.ProjectFileName, "QXP") == 3) {
    e->ignore();
    return;
  }
  e->accept();
}
