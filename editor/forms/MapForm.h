// The map window: the paint box with the map picture, the scroll and zoom
// bars, the status bar, and the editing machine fed by the box's events.
#pragma once

#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QWidget>
#include <array>
#include <memory>

#include "editor/document/DocumentEdit.h"
#include "editor/document/MapEditing.h"
#include "editor/document/MapView.h"

class QFileDialog;
class TMapForm;

// The paint box: shows the last picture and hands its mouse events on.
class TPaintBox : public QWidget {
 public:
  explicit TPaintBox(TMapForm* form);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  TMapForm* form_;
  bool pressed_ = false;
};

// The symbol sheet's pictures, drawn to its layout (the demo writer saves
// this; the map uses it when the sheet file cannot be read).
void PaintSymbolSheet(QImage& sheet);

class TMapForm : public QWidget {
 public:
  TMapForm();
  ~TMapForm() override;

  // The full redraw; the flag says whether the landscape changed (the
  // picture is the same either way).
  void anzeige(int landscapeChanged = 0);
  // Sets the landscape size the view works with; the scroll bars centre.
  void SetLandscapeSize(int w, int h);
  // Centres the view with one redraw.
  void SetScrollPositions(int x, int y);
  void ChangeMapMode(int mode) { editor_.ChangeMapMode(mode); }
  // A key of the map window (the palette forwards its keys here).
  void HandleKey(int qtKey, Qt::KeyboardModifiers modifiers);
  void HandleKeyRelease(int qtKey, Qt::KeyboardModifiers modifiers);

  scn::MapEditor& Editor() { return editor_; }
  scn::MapTransform& View() { return view_; }
  scn::DisplayOptions& Display() { return display_; }
  const QImage& Picture() const { return picture_; }
  const QImage& SymbolSheet() const { return sheet_; }
  int RedrawCount() const { return redraws_; }
  // The open dialog of the file commands and merges, kept between uses.
  QFileDialog* OpenDialog1() { return openDialog_; }
  QFileDialog* SaveDialog1() { return saveDialog_; }

  TPaintBox* PaintBox1;
  QScrollBar* ScrollBarX;
  QScrollBar* ScrollBarY;
  QScrollBar* ScrollBarZ;
  QStatusBar* StatusBar1;
  std::array<QLabel*, 5> StatusPanels{};

 protected:
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  class Host;
  void LoadSymbolSheet();
  void ApplyLayout();
  void LoadCursors();

  scn::MapTransform view_;
  scn::DisplayOptions display_;
  std::unique_ptr<Host> host_;
  scn::MapEditor editor_;
  QImage picture_;
  QImage sheet_;
  std::array<QCursor, 12> cursors_;
  int redraws_ = 0;
  bool suppressScrollRedraw_ = false;
  bool checkPaths_ = true;
  bool redrawPending_ = false;
  scn::ObserverId observer_ = 0;
  QFileDialog* openDialog_ = nullptr;
  QFileDialog* saveDialog_ = nullptr;
};
