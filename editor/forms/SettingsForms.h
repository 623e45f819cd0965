// The weather and border windows, bound to the scenario's global settings:
// they show the settings and write every change back.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <array>

class TWeatherForm : public QWidget {
 public:
  TWeatherForm();
  ~TWeatherForm() override;
  // Shows the document's settings.
  void ShowSettings();

  std::array<QComboBox*, 6> EventBoxes{};                 // ComboBox1 to ComboBox6
  std::array<std::array<QLineEdit*, 4>, 6> EventEdits{};  // start, stop, parm 1, parm 2
  QComboBox* cbClouds;
  QLineEdit *edTemperature, *edDefWindForce, *edDefWindDirection;

 private:
  bool showing_ = false;
  int observer_ = 0;
};

class TBorderForm : public QWidget {
 public:
  TBorderForm();
  ~TBorderForm() override;
  void ShowSettings();

  std::array<QCheckBox*, 8> Boxes{};  // CheckBox1 to CheckBox8, clockwise from the top middle
  QCheckBox *CheckBox17, *CheckBox18;

 private:
  bool showing_ = false;
  int observer_ = 0;
};
