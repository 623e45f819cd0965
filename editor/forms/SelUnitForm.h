// The unit-type selection: the catalogue built at creation through the AI
// library, and the modal dialog that sets a scene unit's type and options.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <array>

class TSelUnitForm : public QDialog {
 public:
  TSelUnitForm();

  // Fills the type list with a nation's types and shows the one at position.
  void CreateComboBoxList(int nation, int position);
  void ShowUnitData(int position);

  QComboBox *ComboBox1, *cbExperience;
  QLineEdit* Score;
  QLabel *AvailDate, *ScenDate;
  std::array<QLabel*, 5> GunLabels{};  // lbMainGun, lbBowMG, lbTurretMG, lbAAMG, lbSmokeM
  std::array<QCheckBox*, 8> Options{};  // CheckBox1 to CheckBox8
  QSlider *sbFuel, *sbAmmo;
  QLabel *Fuel, *Ammo;
  QPushButton *ButtonOK, *ButtonCancel;

 private:
  void ButtonOKClick();
  void ButtonCancelClick();
};

// Builds the catalogue from the AI library the editor links.
int BuildUnitCatalogueFromAI();
