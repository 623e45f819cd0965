// The list-form behaviour sets: their list window and the modal row editor.
// No menu opens them; the main window's handler shows the list.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "editor/document/BSList.h"

class TBehSetForm : public QDialog {
 public:
  TBehSetForm();
  void ShowListBehaviourSet(int set);
  int EditSet(int set);
  void RowButtonClick(int n);
  void done(int result) override;

  QLineEdit* edBehSetName;
  std::array<QPushButton*, scn::BSGridButtons> Buttons{};
  scn::BSGrid Grid;
  int CurrentBehSet = -1;

 private:
  bool filling_ = false;
};

class TBSListForm : public QWidget {
 public:
  TBSListForm();
  void RebuildList();
  void ListBox1DblClick(int x);
  void menu1Click();

  QListWidget* ListBox1;
  QMenu* menu1;
  QAction *Delete1, *Copy1, *Paste1, *DeleteBehaviourSet1;
  scn::BSSelection Selection, Clipboard;
};
