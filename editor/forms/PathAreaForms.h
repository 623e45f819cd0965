// The path settings dialog (also the node-width dialog) and the area
// settings dialog. They show the document's values and store them on OK; the
// map's tools open them and act on their modal results.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "editor/document/Paths.h"

class TPathForm : public QDialog {
 public:
  TPathForm();
  // The path state.Index; 1 OK, 2 Cancel, 8 Del Path.
  int EditPathSettings(const scn::PathEditState& state);
  // The width of map node state.Index.
  int EditNodeWidth(const scn::PathEditState& state);
  // The road texture preview of the path (black without a texture palette).
  void ShowRoadPreview();

  QLineEdit *Edit1, *edWidth;
  QLabel *lbWidth, *Image1;
  QGroupBox* GroupBox1;
  QCheckBox *cbDefensive, *cbOffensive, *cbRetreat;
  QPushButton *btOK, *btCancel, *btDelPath, *btSwapPath, *btDelSection, *btInsertNode, *btDelNode,
      *Button1;

 private:
  void SetControlsEnabled(bool on);
  void CentreOnPointer();
  void Changed();
  void OkClick();
  scn::PathEditState state_;
  bool widthOnly_ = false;
};

class TAreaForm : public QDialog {
 public:
  TAreaForm();
  // The area being edited; 1 OK, 2 Cancel, 8 Delete; 0 when there is none.
  int EditArea(int area, int selectedObject);
  void reject() override;  // Escape confirms, as the OK button is the cancel button too

  std::array<QCheckBox*, 10> CheckBoxes{};  // CheckBox1 to CheckBox10
  QLineEdit *Edit1, *lbChildOf;
  QLabel *Label1, *lbParent;
  QCheckBox* cbLinkAreas;
  QPushButton *btOK, *btRemoveArea, *btCancel;

 private:
  void OkClick();
  int area_ = -1;
};
