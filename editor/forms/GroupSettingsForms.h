// The combat-group settings dialog and the strongpoint settings dialog. Both
// store what they show on every close, also by the close box.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

class TComSetForm : public QDialog {
 public:
  TComSetForm();
  // Shows the group's settings modally; the modal result.
  int EditGroup(int group);
  void done(int result) override;

  QLineEdit *edCGName, *Edit1;
  QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *cbPlayerPlatoon, *cbReinforcement, *cbLoadedInfantry,
      *cbMultiPlayer;
  QComboBox* ComboBox1;
  QPushButton* btOK;

 private:
  bool Store();
  int group_ = -1;
};

class TSPointSetForm : public QDialog {
 public:
  TSPointSetForm();
  void done(int result) override;

  QCheckBox *cbTank, *cbSoft, *cbGun;
  QPushButton *btOK, *btDelete;
  int Index = -1;
};

// Shows the strongpoint dialog; a Delete frees the strongpoint. The modal result.
int EditStrongpoint(int index);
