// The main window: the strip across the top with the tool bar and the menus,
// the start-up of the first showing and the quit check.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <functional>
#include <map>
#include <string>

#include "editor/document/ScenarioMerges.h"

class THauptFormular : public QMainWindow {
 public:
  THauptFormular();
  ~THauptFormular() override;

  // The "German" test run (also Shift+G on the map).
  void btGameTempClick();
  // A test run with the options of its button (14 German, 22 US).
  void StartTestRun(int options);
  // The check mark of a "Window" item ("Map", "Selector").
  void SetWindowCheck(const std::string& item, bool checked);
  QAction* Item(const std::string& caption) const;
  QMenu* Menu(const std::string& caption) const;

  // Runs the merge of a chosen file.
  void Merge(scn::MergeKind kind);
  void FinalData();
  void Game();

  QPushButton *btLoad, *btSave, *btScriptList, *btBehaviourList, *btFinalData, *btExecGame, *btGameTemp,
      *Button1;
  QCheckBox* cbGenerateMap;
  QComboBox* cbStartVariation;
  QSlider* tbShadingScale;
  QLabel *lbNodeCnt, *lbPathCnt, *Label1, *Label2;

  // The language question of the quit check (OK true); replaceable in tests.
  std::function<bool()> AskLanguageQuit;
  // Paths chosen by the Final Data and Game dialogs, cut at the file part's
  // first point (the test run is joined here).
  std::string LastFinalDataPath, LastGamePath;

 protected:
  void showEvent(QShowEvent*) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QAction* AddItem(QMenu* menu, const char* caption, std::function<void()> action, bool checkable = false,
                   bool checked = false, const char* shortcut = nullptr);
  void Open();
  void Save();
  void FirstShow();

  std::map<std::string, QAction*> items_;
  std::map<std::string, QMenu*> menus_;
  bool shown_ = false;
  int nodeObserver_ = 0;
};
