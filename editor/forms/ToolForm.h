// The tool palette: mode buttons, display toggles (down = hidden) and the
// landscape check boxes the map drawing and painting read.
#pragma once

#include <QCheckBox>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>
#include <map>
#include <string>

#include "editor/document/MapView.h"

// Ties the palette's buttons and boxes to the map window. A mode button chooses the map's editing
// mode, and a display button stands for one flag of the map's display options. The control
// pointers are public, and other windows' code may read and set them directly.
class TToolForm : public QWidget {
 public:
  TToolForm();

  // Presses the mode's button and lifts the other mode buttons.
  void ShowMode(int mode, int roadMode);
  void ToggleHeightScanDisplay();
  QToolButton* Button(const std::string& name) const;

  // Page 0 is "Scenario", page 1 "Landscape". Changing the page puts the map back into mode 0.
  QTabWidget* PageControl1;
  // "Scenario" page.
  QToolButton *btNothing, *btSettings, *btDefineArea, *btDefinePath, *btPreDefPos, *btDefineRoad,
      *btPlaceCG, *btLookAt;
  QCheckBox *cbSnapPath, *cbLinkNodes;
  QToolButton *DisplayPaths, *DisplayPathName, *DisplayAreas, *DisplayGroupsUnits, *DisplayNodes,
      *sbDisplayPreDefPosNodes, *sbDisplayAreaNodes, *sbDisplayPathNodes, *DisplayPathWidth,
      *sbDisplayDirectionNodes, *GroupUnitSwitch, *Direction, *SpeedButton1;
  // "Landscape" page.
  QToolButton *btLNothing, *btSelectArea, *btPaintGround, *btDrawLine, *btFilledRect, *btPickTexture,
      *btIllegalComb;
  // CheckBox1 and cbCopyLayer0 exclude each other. Checking cbDispScan also checks cbHeightMap,
  // but unchecking it leaves cbHeightMap on.
  QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *cbCopyLayer0, *cbCopyLayer2, *cbCopyLayer3, *cbShading,
      *cbAutoLink, *cbHeightMap, *cbDispScan, *cbTexObj;

 protected:
  // Mode keys such as P act just on the "Scenario" page.
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent*) override;
  void closeEvent(QCloseEvent*) override;

 private:
  // The path and road tools share mode 7 and differ in roadMode: 0 for paths, 1 for roads.
  QToolButton* ModeButton(QWidget* page, const char* name, const char* hint, int mode, int roadMode = -1);
  QToolButton* DisplayButton(QWidget* page, const char* name, const char* hint,
                             bool scn::DisplayOptions::*option);
  QCheckBox* Box(QWidget* page, const char* name, const char* text, bool checked);
  void Place(QWidget* w, QWidget* page);
  void RefreshLayerView();
  void SyncLandscapeControls();

  std::map<std::string, QToolButton*> modeButtons_;
  std::map<QWidget*, int> rows_;
};
