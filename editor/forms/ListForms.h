// Thin windows over the headless editors: the test-run dialog, the strike
// grid, the mission goals and the behaviour-set editor.
#pragma once

#include <QDialog>
#include <QWidget>
#include <array>

#include "editor/landscape/TestRun.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

// "StartQX": the run's names, flags and command; 1 or 2 by its buttons.
class TStartQX : public QDialog {
 public:
  explicit TStartQX(land::TestRunPlan& plan, QWidget* parent = nullptr);
};
int ShowStartQX(land::TestRunPlan& plan);

// "Form3": the strike grid of both sides.
class TForm3 : public QWidget {
 public:
  TForm3();
  void Refresh();  // the document's texts into the grid
  QWidget* FindStrikeControl(int column, int row, char side) const;

 private:
  void Changed(int side, int column, int row);
  bool refreshing_ = false;
};

// "MissGoalForm": the six goal lists as one table.
class TMissGoalForm : public QWidget {
 public:
  TMissGoalForm();
  void RefreshGoalLists();
  QTableWidget* table = nullptr;
};

// "BehSetC": the set list, the name and the option controls.
class TBehSetC : public QDialog {
 public:
  TBehSetC();
  void Open(int set);  // -1: the macro sets
  void Leave();        // the shown values into the selected set
  QListWidget* lbBSList = nullptr;
  QLineEdit* edName = nullptr;
  std::array<QComboBox*, 11> controls{};

 private:
  void ShowControls();
  void ReadControls();
};

// Wires the test-run dialog; shows the windows (one each, made on first use).
void InstallListForms();
void ShowArtAirForm();
void ShowMissionGoals();
// Modal; returns 1. -1 lists the macro sets alone.
int ShowBehaviourSetEditor(int set);
