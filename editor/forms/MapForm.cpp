// The map window over the headless map core.
#include "MapForm.h"

#include <QFileDialog>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>

#include "platform/Platform.h"
#include "editor/landscape/DrawMap.h"
#include "editor/landscape/LandscapeCommon.h"
#include "editor/landscape/LoadLandscape.h"
#include "editor/landscape/PasToC.h"
#include "EditorForms.h"
#include "HauptFormular.h"
#include "PathAreaForms.h"
#include "GroupSettingsForms.h"
#include "ToolForm.h"

namespace {

// Draws the scenario map into an off-screen picture and feeds mouse, key and scroll input to an
// editing machine that has no window of its own. Input travels from the widget events to the
// editor, which answers through the Host with redraws, cursors, status texts and dialogs. The view
// transform and display options are shared by the window, the editor and the drawing, and anzeige
// turns them into the picture that the paint box copies to the screen. Document changes come in
// through an observer, and changes that arrive close together share one queued redraw.
QColor Rgb(uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// The map picture painted with Qt.
class QtMapCanvas : public scn::MapCanvas {
 public:
  QtMapCanvas(QImage& target, const QImage& sheet) : p_(&target), sheet_(sheet) {}

  void FillRect(const scn::ClientRect& r, uint32_t colour) override {
    p_.fillRect(QRect(r.x, r.y, r.w, r.h), Rgb(colour));
  }
  void Line(int x1, int y1, int x2, int y2, uint32_t colour) override {
    p_.setPen(QPen(Rgb(colour), 0));
    p_.drawLine(x1, y1, x2, y2);
  }
  // QRect counts its second point as inside and drawRect strokes one pixel past the width, so
  // taking 1 off puts the far lines on x2 and y2: 10 to 20 gives a width of 10 with lines at 10
  // and 20. normalized() lets the corners come in either order.
  void Frame(int x1, int y1, int x2, int y2, uint32_t colour) override {
    p_.setPen(QPen(Rgb(colour), 0));
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)).normalized());
  }
  void Symbol(const scn::ClientRect& s, const scn::ClientRect& d, bool invert) override {
    // XOR combines the symbol with the pixels already there, so it stands out on the ground below.
    // The painter lives on between calls, so the mode must go back to normal or later drawing
    // would be combined too.
    if (invert) p_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p_.drawImage(QRect(d.x, d.y, d.w, d.h), sheet_, QRect(s.x, s.y, s.w, s.h));
    if (invert) p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  void Text(int x, int y, const std::string& text, int height, uint32_t colour) override {
    QFont font = p_.font();
    font.setPixelSize(height);
    p_.setFont(font);
    p_.setPen(Rgb(colour));
    // The text is placed by its top left corner; the wide box and doubled height leave room so
    // that a long line is neither wrapped nor cut at the letter's height.
    p_.drawText(QRect(x, y, 4000, height * 2), Qt::AlignLeft | Qt::AlignTop, FromCp1252(text));
  }
  // DC_TextOut: Arial of the given character height, turned counter-clockwise.
  void RotatedText(int x, int y, const std::string& text, int size, int angle) override {
    if (text.empty()) return;
    QFont font("Arial");
    font.setPixelSize(size);
    font.setWeight(QFont::Normal);
    p_.save();
    p_.setFont(font);
    p_.setPen(Qt::white);
    p_.translate(x, y);
    // Qt turns clockwise for positive angles because y grows downwards, hence the minus sign.
    p_.rotate(-angle);
    // drawText with a point takes the baseline, so the font's ascent moves the text down until its
    // top left corner, not its baseline, sits on the turning point. save and restore keep the
    // shifted axes away from later calls.
    p_.drawText(QPoint(0, QFontMetrics(font).ascent()), FromCp1252(text));
    p_.restore();
  }
  // The landscape's map drawing paints into its 16-bit picture, which is
  // copied into ours; without a height map the landscape shows plain ground.
  void Landscape(const scn::ClientRect& d, const scn::ClientRect& s) override {
    if (!land::HeightMap.valid() || d.w <= 0 || d.h <= 0) {
      p_.fillRect(QRect(d.x, d.y, d.w, d.h), QColor(0x3A, 0x4A, 0x2A));
      return;
    }
    // Mind the argument order: target x, y and width, then source height, width, y and x, and the
    // target height last.
    land::DrawMap(d.x, d.y, d.w, s.h, s.w, s.y, s.x, d.h);
    const land::DibImage& from = land::MapWindowBitmap;
    QImage* to = static_cast<QImage*>(p_.device());
    // The painter is closed before pixels are written straight into its image, and opened again
    // afterwards. begin() resets pen, brush and font to their defaults, so a drawing method here
    // must set what it needs itself.
    p_.end();
    // Both pictures use the same coordinates, so one pair of indices serves both, clipped to the
    // target area and to each picture's size. With d.x = -16 and d.w = 100, columns 0 to 83 are
    // copied.
    for (int y = std::max(d.y, 0); y < d.y + d.h && y < from.height && y < to->height(); ++y) {
      // Writing QRgb values needs a picture of 32 bits per pixel, which anzeige guarantees by
      // creating it as RGB32.
      auto* line = reinterpret_cast<QRgb*>(to->scanLine(y));
      for (int x = std::max(d.x, 0); x < d.x + d.w && x < from.width && x < to->width(); ++x) {
        uint8_t r, g, b;
        land::DesktopToRgb(from.pixel16(x, y), r, g, b);
        line[x] = qRgb(r, g, b);
      }
    }
    p_.begin(to);
  }

 private:
  QPainter p_;
  const QImage& sheet_;
};

// Turns a Qt key into the key code the editor expects; 0 means the editor has no key-down for it,
// and HandleKey then passes on the Shift state alone.
int VirtualKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Left: return scn::VK_LEFT;
    case Qt::Key_Right: return scn::VK_RIGHT;
    case Qt::Key_Up: return scn::VK_UP;
    case Qt::Key_Down: return scn::VK_DOWN;
    default: break;
  }
  // Qt's codes for A to Z and 0 to 9 are the capital letters' and digits' ASCII values, which are
  // the Windows virtual key codes as well, so they pass unchanged.
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- the symbol sheet

void PaintSymbolSheet(QImage& sheet) {
  sheet = QImage(scn::SymbolSheetWidth, scn::SymbolSheetHeight, QImage::Format_RGB32);
  sheet.fill(Qt::black);
  QPainter p(&sheet);
  // Unit symbols: a frame in the nation's colour with a mark per kind; the
  // group symbol of a unit symbol sits one row below it.
  for (int n = 0; n < 44; ++n) {
    for (int shaded = 0; shaded < 2; ++shaded) {
      int x = scn::SymbolLeft(n), y = scn::SymbolTop(n) + shaded * scn::ShadedSymbolOffset;
      // Numbers 0 to 21 belong to the grey nation and 22 to 43 to the green one, with the same 22
      // kinds in each. Number 25 is green and of kind 3: an odd kind, so it gets a slanted line
      // and the digit 3.
      QColor nation = n < 22 ? QColor(90, 90, 90) : QColor(60, 120, 60);
      // darker(250) divides the brightness by 2.5, which gives the shaded copy drawn
      // ShadedSymbolOffset below the normal one.
      if (shaded) nation = nation.darker(250);
      p.fillRect(x + 1, y + 3, 20, 17, nation);
      p.setPen(shaded ? QColor(110, 110, 110) : QColor(240, 240, 240));
      p.drawRect(x + 1, y + 3, 19, 16);
      int kind = n % 22;
      if (kind % 2 == 0) p.drawEllipse(x + 6, y + 7, 10, 8);
      else p.drawLine(x + 3, y + 5, x + 18, y + 17);
      p.drawText(QRect(x, y + 3, 22, 17), Qt::AlignCenter, QString::number(kind % 10));
    }
  }
  const QColor nodeColours[5] = {Qt::yellow, Qt::green, Qt::red, Qt::cyan, QColor(255, 128, 0)};
  for (int i = 0; i < 5; ++i) {
    p.setPen(Qt::black);
    p.setBrush(nodeColours[i]);
    p.drawRect(i * scn::NodeSymbolSize, scn::NodeSymbolRow, 8, 8);
  }
  // As many numbered strongpoint symbols are drawn as fit across the sheet's width.
  for (int s = 0; s < scn::SymbolSheetWidth / scn::StrongpointSymbolWidth; ++s) {
    int x = s * scn::StrongpointSymbolWidth;
    p.setPen(Qt::white);
    p.setBrush(QColor(160, 40, 40));
    p.drawRect(x + 1, scn::StrongpointSymbolRow + 1, 17, 14);
    p.drawText(QRect(x, scn::StrongpointSymbolRow, 20, 17), Qt::AlignCenter, QString::number(s));
  }
}

// ---------------------------------------------------------------- the editing machine's window

class TMapForm::Host : public scn::MapEditorHost {
 public:
  // The host is built in the form's initialiser list, before any widget exists, so it may store
  // the pointer here but not use the form yet.
  explicit Host(TMapForm* form) : form_(form) {}
  void Redraw() override { form_->anzeige(0); }
  void CursorChanged(int cursor, bool) override {
    // The limit of 12 matches the size of cursors_; a number outside it leaves the present cursor
    // in place.
    if (cursor >= 0 && cursor < 12) form_->PaintBox1->setCursor(form_->cursors_[static_cast<size_t>(cursor)]);
  }
  void StatusPanel(int panel, const std::string& text) override {
    if (panel >= 0 && panel < 5) form_->StatusPanels[static_cast<size_t>(panel)]->setText(FromCp1252(text));
  }
  void ModeChanged(int mode, int roadMode) override {
    if (Forms().ToolForm) Forms().ToolForm->ShowMode(mode, roadMode);
  }
  void SetScroll(int x, int y) override { form_->SetScrollPositions(x, y); }
  // Moving the bar runs its valueChanged handler, which sets the zoom and redraws. If the bar
  // already stands there, Qt sends no signal and nothing is redrawn.
  void SetZoomBar(int position) override { form_->ScrollBarZ->setValue(position); }
  void PlaceCombatGroupDone() override {
    if (Forms().ToolForm) Forms().ToolForm->btPlaceCG->setEnabled(false);
  }
  void GermanTestRun() override {
    if (Forms().HauptFormular) Forms().HauptFormular->btGameTempClick();
  }
  void SetPaletteTextureMode(int) override {
    // The texture and object palette switches its page here.
  }
  void LandscapeMouse(scn::LandscapeMouseEvent event, int mode, int mapX, int mapY) override {
    auto& mouse = land::g_landscapeMouse;
    switch (event) {
      case scn::LandscapeMouseEvent::Down: mouse.Down(mode, mapX, mapY); break;
      case scn::LandscapeMouseEvent::Move: mouse.Move(mode, mapX, mapY); break;
      case scn::LandscapeMouseEvent::Up: mouse.Up(mode); break;
      case scn::LandscapeMouseEvent::Click: mouse.Click(mode, mapX, mapY); break;
      case scn::LandscapeMouseEvent::RightButton: mouse.RightButton(mapX, mapY); break;
    }
  }
  void ToggleHeightScanDisplay() override {
    if (Forms().ToolForm) Forms().ToolForm->ToggleHeightScanDisplay();
  }
  int HeightAt(int cellX, int cellY) const override {
    // -1 answers both for a missing height map and for a cell outside it, so callers must not take
    // it for a height.
    if (!land::HeightMap.valid() || cellX < 0 || cellY < 0 || cellX >= land::MapWidth() || cellY >= land::MapHeight())
      return -1;
    return land::HeightAt(cellX, cellY);
  }
  bool ScenarioPageShown() const override {
    // Without a tool palette the scenario page counts as shown, so editing does not depend on that
    // window being made first.
    return !Forms().ToolForm || Forms().ToolForm->PageControl1->currentIndex() == 0;
  }
  int EditArea(int area) override {
    // 2 is the code the dialog's Cancel button gives, so a dialog that does not exist reads as
    // cancelled. The two path calls below do the same.
    return Forms().AreaForm ? Forms().AreaForm->EditArea(area, form_->Editor().State().SelectedObject) : 2;
  }
  int EditPathSettings(const scn::PathEditState& state) override {
    return Forms().PathForm ? Forms().PathForm->EditPathSettings(state) : 2;
  }
  int EditNodeWidth(const scn::PathEditState& state) override {
    return Forms().PathForm ? Forms().PathForm->EditNodeWidth(state) : 2;
  }
  bool Confirm(const std::string& text, const std::string& caption) override {
    // The platform's question box: OK and Cancel read as Yes and No.
    int answer = plat::messageBox(text.c_str(), caption.c_str(), plat::BoxButtons::YesNo);
    return answer == plat::kIdYes || answer == plat::kIdOk;
  }
  void EditCombatGroupSettings(int group) override {
    if (Forms().ComSetForm) Forms().ComSetForm->EditGroup(group);
  }
  // The leading :: picks the free function; without it the method would call itself without end.
  void EditStrongpoint(int strongpoint) override { ::EditStrongpoint(strongpoint); }
  bool LinkNodesTicked() const override {
    return Forms().ToolForm && Forms().ToolForm->cbLinkNodes->isChecked();
  }

 private:
  TMapForm* form_;
};

// ---------------------------------------------------------------- the window

TPaintBox::TPaintBox(TMapForm* form) : QWidget(form), form_(form) {
  // Without tracking, Qt reports moves just while a button is held, and the editor would miss the
  // pointer passing over the map.
  setMouseTracking(true);
  setObjectName("PaintBox1");
}

void TPaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, form_->Picture());
}

void TPaintBox::mousePressEvent(QMouseEvent* e) {
  // Remembers whether the latest press was the left button; mouseReleaseEvent needs it to tell a
  // click from a release that began with another button.
  pressed_ = e->button() == Qt::LeftButton;
  form_->Editor().MouseDown(e->button() == Qt::RightButton, e->position().toPoint().x(), e->position().toPoint().y());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* e) {
  form_->Editor().MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* e) {
  // The editor hears of the release before the click, so Click runs after the state of the press
  // has been ended. A left press that is let go outside the box gives MouseUp but no Click.
  form_->Editor().MouseUp();
  // A click follows the release of a left press inside the box.
  if (pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) form_->Editor().Click();
  pressed_ = false;
}

void TPaintBox::resizeEvent(QResizeEvent*) { form_->anzeige(0); }

// Members are built in the order the header declares them: view_, display_ and host_ come before
// editor_, which is given all three. Moving editor_ above them would hand it objects not yet
// built.
TMapForm::TMapForm()
    : host_(std::make_unique<Host>(this)), editor_(view_, display_, *host_) {
  setObjectName("MapForm");
  setWindowTitle("Map");
  // Override cursors form a stack, so this call must stay paired with the restoreOverrideCursor at
  // the end of the constructor.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  scn::MapSin();
  scn::MapNegCos();
  scn::RoadPieceTable();
  LoadCursors();
  LoadSymbolSheet();

  PaintBox1 = new TPaintBox(this);
  ScrollBarX = new QScrollBar(Qt::Horizontal, this);
  ScrollBarX->setObjectName("ScrollBarX");
  ScrollBarY = new QScrollBar(Qt::Vertical, this);
  ScrollBarY->setObjectName("ScrollBarY");
  ScrollBarY->setSingleStep(32);
  ScrollBarY->setPageStep(32);
  ScrollBarZ = new QScrollBar(Qt::Vertical, this);
  ScrollBarZ->setObjectName("ScrollBarZ");
  ScrollBarZ->setRange(0, scn::ZoomBarMax);
  ScrollBarZ->setSingleStep(64);
  ScrollBarZ->setPageStep(64);
  // Set before the handlers are connected, so this first value neither changes MapZoom nor starts
  // a redraw.
  ScrollBarZ->setValue(scn::ZoomBarDesignPosition);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  const int widths[5] = {100, 100, 50, 200, 200};
  for (int i = 0; i < 5; ++i) {
    StatusPanels[static_cast<size_t>(i)] = new QLabel(StatusBar1);
    StatusPanels[static_cast<size_t>(i)]->setFixedWidth(widths[i]);
    StatusBar1->addWidget(StatusPanels[static_cast<size_t>(i)]);
  }

  // The scroll position is taken over even while redraws are suppressed; the flag holds back the
  // drawing alone, so a caller can move both bars and draw once.
  connect(ScrollBarX, &QScrollBar::valueChanged, this, [this](int v) {
    view_.ScrollX = v;
    if (!suppressScrollRedraw_) anzeige(0);
  });
  connect(ScrollBarY, &QScrollBar::valueChanged, this, [this](int v) {
    view_.ScrollY = v;
    if (!suppressScrollRedraw_) anzeige(0);
  });
  connect(ScrollBarZ, &QScrollBar::valueChanged, this, [this](int v) {
    view_.MapZoom = scn::ZoomForBar(v);
    anzeige(0);
  });

  openDialog_ = new QFileDialog(this);
  openDialog_->setOption(QFileDialog::DontUseNativeDialog);
  openDialog_->setNameFilter("Scenario (*.scn *.SCN)");
  openDialog_->setDirectory("EditDirs/ScnEdDat");
  openDialog_->setFileMode(QFileDialog::ExistingFile);
  saveDialog_ = new QFileDialog(this);
  saveDialog_->setOption(QFileDialog::DontUseNativeDialog);
  saveDialog_->setAcceptMode(QFileDialog::AcceptSave);

  land::g_hooks.redrawMap = [this](int withLandscape) { anzeige(withLandscape); };
  // A path whose links break is reported once after each change of the map.
  // Every change of what the map shows (an edit, undo or redo, a load) redraws
  // it once, after the events of that change are told.
  observer_ = scn::AddDocumentObserver([this](scn::DocumentEvent e) {
    if (e == scn::DocumentEvent::MapChanged) checkPaths_ = true;
    // Groups changes redraw but do not ask for a new path check. While a redraw is pending,
    // further events add none, so ten changes in a row cost one redraw.
    if ((e == scn::DocumentEvent::MapChanged || e == scn::DocumentEvent::GroupsChanged) && !redrawPending_) {
      redrawPending_ = true;
      // A zero timer runs once control is back in the event loop. Naming the form as its context
      // drops the call if the form is gone by then.
      QTimer::singleShot(0, this, [this] {
        // Cleared before drawing, so a change that arrives during the redraw can queue the next
        // one.
        redrawPending_ = false;
        anzeige(0);
      });
    }
  });

  int w = scn::ScenarioDocument.Settings.MapWidthCells, h = scn::ScenarioDocument.Settings.MapHeightCells;
  // The scroll ranges are the size less 8, so a side of 8 cells or fewer is replaced by 200; 9 is
  // kept. Width and height are judged separately.
  SetLandscapeSize(w > 8 ? w : 200, h > 8 ? h : 200);
  setFocusPolicy(Qt::StrongFocus);
  resize(800, 600);
  QGuiApplication::restoreOverrideCursor();
}

TMapForm::~TMapForm() {
  // The observer and the redraw hook both hold a pointer to this form, so both must be withdrawn
  // before it goes.
  scn::RemoveDocumentObserver(observer_);
  land::g_hooks.redrawMap = nullptr;
}

void TMapForm::LoadCursors() {
  for (size_t i = 0; i < cursors_.size(); ++i) {
    QPixmap image(QString(":/cursors/") + scn::CursorResourceNames[i] + ".xpm");
    // Cursor 0 is the plain arrow whatever its image holds; any other cursor without an image
    // becomes a cross. Loaded images have their hot spot at the top left corner.
    cursors_[i] = i == 0 || image.isNull() ? QCursor(i == 0 ? Qt::ArrowCursor : Qt::CrossCursor)
                                           : QCursor(image, 0, 0);
  }
}

void TMapForm::LoadSymbolSheet() {
  std::string path = plat::resolvePath("EditDirs\\ScnEdDat\\Data\\mapsymbols.bmp");
  // A sheet that loads but is smaller than the layout is refused too, since symbols are cut out of
  // it at fixed places.
  if (!sheet_.load(QString::fromStdString(path)) || sheet_.width() < scn::SymbolSheetWidth ||
      sheet_.height() < scn::SymbolSheetHeight) {
    // Without a readable sheet the map draws its own symbols.
    std::fprintf(stderr, "Missionsmith: %s missing or too small; built-in map symbols used\n", path.c_str());
    PaintSymbolSheet(sheet_);
  }
  sheet_ = sheet_.convertToFormat(QImage::Format_RGB32);
}

void TMapForm::SetLandscapeSize(int w, int h) {
  view_.W = view_.LandscapeW = w;
  view_.H = view_.LandscapeH = h;
  suppressScrollRedraw_ = true;
  // A width of 200 gives the range 0 to 192 and the start value 96.
  ScrollBarX->setRange(0, w - 8);
  ScrollBarY->setRange(0, h - 8);
  ScrollBarX->setValue((w - 8) / 2);
  ScrollBarY->setValue((h - 8) / 2);
  // The values are read back from the bars because setValue sends no signal when the value stays
  // the same, and view_ would then not be told.
  view_.ScrollX = ScrollBarX->value();
  view_.ScrollY = ScrollBarY->value();
  suppressScrollRedraw_ = false;
  anzeige(0);
}

void TMapForm::SetScrollPositions(int x, int y) {
  // The bars limit x and y to their ranges, and their handlers pass the result to view_. Without
  // the flag, moving both would draw up to three times.
  suppressScrollRedraw_ = true;
  ScrollBarX->setValue(x);
  ScrollBarY->setValue(y);
  suppressScrollRedraw_ = false;
  anzeige(0);
}

void TMapForm::anzeige(int) {
  if (!PaintBox1) return;
  // A hidden window gets no resize events: keep its layout in step here.
  if (PaintBox1->size() != QSize(width() - 58, height() - 52)) ApplyLayout();
  QSize size = PaintBox1->size();
  if (size.width() <= 0 || size.height() <= 0) return;
  // The shared landscape values and the client size are brought up to date before RedrawMap, so
  // that the drawing starts from this window's present view.
  land::g_controls.scrollBarZ = ScrollBarZ->value();
  land::g_controls.scrollX = view_.ScrollX;
  land::g_controls.scrollY = view_.ScrollY;
  land::g_controls.mapZoomFactor = display_.MapBlockSize;
  land::g_controls.gridChecked = display_.Grid;
  view_.ClientW = size.width();
  view_.ClientH = size.height();
  if (picture_.size() != size) picture_ = QImage(size, QImage::Format_RGB32);
  picture_.fill(Qt::black);
  scn::RedrawReport report;
  {
    // The inner block ends the canvas, and with it its painter, before the next painter opens; Qt
    // allows one active painter per image.
    QtMapCanvas canvas(picture_, sheet_);
    report = scn::RedrawMap(view_, display_, editor_.Selection(), canvas);
  }
  {
    // The rubber bands of the area and path tools.
    const scn::MapEditState& s = editor_.State();
    QPainter p(&picture_);
    p.setPen(QPen(Qt::white, 0, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    if (s.LineShown) {
      scn::ClientPoint a = view_.MapToClient(s.LineStart.x, s.LineStart.y);
      scn::ClientPoint b = view_.MapToClient(s.LineEnd.x, s.LineEnd.y);
      p.drawLine(a.x, a.y, b.x, b.y);
    }
    if (s.AreaShown) {
      scn::ClientPoint a = view_.MapToClient(s.AreaCorner[0].x, s.AreaCorner[0].y);
      scn::ClientPoint b = view_.MapToClient(s.AreaCorner[1].x, s.AreaCorner[1].y);
      // The second corner may lie left of or above the first after a drag in that direction, so
      // the rectangle is put in order first.
      p.drawRect(QRect(QPoint(a.x, a.y), QPoint(b.x, b.y)).normalized());
    }
  }
  ++redraws_;
  PaintBox1->update();
  if (checkPaths_) {
    // Cleared before the messages, so a redraw that happens while one is open does not report the
    // same paths again. The flag starts out true, so the first full redraw checks as well.
    checkPaths_ = false;
    for (const std::string& line : report.IllegalPaths) plat::messageBox(line.c_str(), "Illegal Path");
  }
}

void TMapForm::resizeEvent(QResizeEvent*) { ApplyLayout(); }

void TMapForm::ApplyLayout() {
  int cw = width(), ch = height();
  // At 800 by 600 the paint box takes 742 by 548, the horizontal bar starts at y 556, the vertical
  // bar at x 750, the zoom bar at x 775 and the status bar at y 578.
  ScrollBarX->setGeometry(8, ch - 44, cw - 60, 17);
  ScrollBarY->setGeometry(cw - 50, 8, 17, ch - 60);
  ScrollBarZ->setGeometry(cw - 25, 16, 17, ch - 76);
  PaintBox1->setGeometry(0, 0, cw - 58, ch - 52);
  StatusBar1->setGeometry(0, ch - 22, cw, 22);
}

// The Shift key itself: platforms differ in whether its own press and release
// carry the Shift modifier, so it is taken from the key.
void TMapForm::HandleKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  bool shift = qtKey == Qt::Key_Shift || (modifiers & Qt::ShiftModifier);
  int key = VirtualKey(qtKey);
  // Keys without a code, Shift among them, reach the editor through KeyUp, which here serves to
  // report the Shift state.
  if (key) editor_.KeyDown(key, shift);
  else editor_.KeyUp(shift);
}

void TMapForm::HandleKeyRelease(int qtKey, Qt::KeyboardModifiers modifiers) {
  // Letting go of another key while Shift is down still reports Shift as held.
  editor_.KeyUp(qtKey != Qt::Key_Shift && (modifiers & Qt::ShiftModifier));
}

void TMapForm::keyPressEvent(QKeyEvent* e) { HandleKey(e->key(), e->modifiers()); }
void TMapForm::keyReleaseEvent(QKeyEvent* e) { HandleKeyRelease(e->key(), e->modifiers()); }

void TMapForm::showEvent(QShowEvent*) {
  // The main window's check mark follows the real visibility, however the map was shown or hidden.
  if (Forms().HauptFormular) Forms().HauptFormular->SetWindowCheck("Map", true);
}

void TMapForm::hideEvent(QHideEvent*) {
  if (Forms().HauptFormular) Forms().HauptFormular->SetWindowCheck("Map", false);
}
