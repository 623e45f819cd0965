// The combat-script list window and the modal combat-script window with its
// row grid. The lines, tags and row commands come from the document core.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "editor/document/ScriptGrid.h"

class TCGScriptForm : public QDialog {
 public:
  TCGScriptForm();
  // Fills the window from the script (header and row grid).
  void ShowCombatScript(int script);
  // Shows the script modally.
  int EditScript(int script);
  void RowButtonClick(int i);
  void done(int result) override;
  int ClientHeight() const { return clientHeight_; }

  QLineEdit *edScriptShort, *edScriptLong;
  QPushButton *btEventCommand, *btEventParm1, *btEventParm2, *btPriority, *btBehaviourSet;
  QCheckBox *cbRemove, *cbReturnTop;
  QComboBox* cbScriptSet;
  std::array<QPushButton*, scn::GridButtons> RowButtons{};
  scn::ScriptGrid Grid;

 private:
  void Changed();
  int clientHeight_ = 140;
  bool filling_ = false;
};

class TCGScriptList : public QWidget {
 public:
  TCGScriptList();
  void RebuildList(int first, int last);
  // Opens the script of the current line, or makes a new one on a group title.
  void btAddNewScriptClick();
  void ListBox1DblClick(int x);
  // The menu's selection step, run each time "Bearbeiten" opens.
  void menu1Click();

  QListWidget* ListBox1;
  QMenu* menu1;
  QAction *Delete1, *Copy1, *Paste1, *DeleteScript1, *GlobalScript1, *miShowBehaviourSet1;
};
