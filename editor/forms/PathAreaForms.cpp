// The path and area settings dialogs.
#include "PathAreaForms.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QVBoxLayout>

#include "EditorForms.h"
#include "editor/document/Areas.h"
#include "editor/document/DocumentEdit.h"
#include "editor/landscape/TexturSelektor.h"
#include "platform/Platform.h"

namespace {

// Runs the modal dialogs for a path, for a single node's width and for an area. An Edit call
// copies the document's values into the controls and blocks in exec; the buttons write back
// through the scn functions, report the change and close with a result code for the caller. 1
// means stored or changed, 2 cancelled and 8 that deletion was asked for, while deleting a section
// returns that function's own code. The path dialog serves paths and nodes alike, so its stored
// index means one or the other depending on which Edit call came last.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // Push buttons in a QDialog are auto-default, so Enter could press whichever has the focus.
  // Turning that off leaves Enter to the OK button, which is made the default explicitly.
  b->setAutoDefault(false);
  return b;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  return c;
}

// Left and top put the dialog's middle on the pointer, never off the screen's origin.
void CentreOn(QWidget* w) {
  QPoint p = QCursor::pos();
  // The size hint is used because the dialog may not have been shown yet. With the pointer at
  // (500, 90) and a hint of 300 by 200, the top would be -10, so the dialog goes to (350, 0).
  QSize s = w->sizeHint();
  w->move(std::max(0, p.x() - s.width() / 2), std::max(0, p.y() - s.height() / 2));
}

void MarkChanged() {
  scn::ScenarioDocument.ScenarioChanged = true;
  // The map window listens for this event: it queues a redraw and checks the paths again.
  scn::NotifyDocument(scn::DocumentEvent::MapChanged);
}

// 5:6:5 to 8:8:8.
QRgb From565(uint16_t v) {
  int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  // Scales each channel so that its largest value becomes 255, which a plain shift would not
  // reach: red 31 gives 255 and red 16 gives 131, rounded down.
  return qRgb(r * 255 / 31, g * 255 / 63, b * 255 / 31);
}

}  // namespace

// ---------------------------------------------------------------- path dialog

TPathForm::TPathForm() {
  setObjectName("PathForm");
  setWindowTitle("Path settings");
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  edWidth = new QLineEdit(this);
  edWidth->setObjectName("edWidth");
  lbWidth = new QLabel("Width", this);
  lbWidth->setObjectName("lbWidth");
  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName("GroupBox1");
  cbDefensive = Check(GroupBox1, "cbDefensive", "defensive");
  cbOffensive = Check(GroupBox1, "cbOffensive", "offensive");
  cbRetreat = Check(GroupBox1, "cbRetreat", "retreat");
  auto* flags = new QVBoxLayout(GroupBox1);
  for (QCheckBox* c : {cbDefensive, cbOffensive, cbRetreat}) flags->addWidget(c);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(32, 32);
  btOK = Button(this, "btOK", "Ok");
  btOK->setDefault(true);
  btCancel = Button(this, "btCancel", "Cancel");
  btDelPath = Button(this, "btDelPath", "Del Path");
  btSwapPath = Button(this, "btSwapPath", "Swap ");
  btDelSection = Button(this, "btDelSection", "Del Section");
  btInsertNode = Button(this, "btInsertNode", "Insert Node");
  btDelNode = Button(this, "btDelNode", "Del Node");
  Button1 = Button(this, "Button1", "Road Type");

  auto* grid = new QGridLayout(this);
  grid->addWidget(Edit1, 0, 0, 1, 2);
  grid->addWidget(lbWidth, 1, 0);
  grid->addWidget(edWidth, 1, 1);
  grid->addWidget(GroupBox1, 2, 0);
  grid->addWidget(Image1, 2, 1);
  int i = 0;
  for (QPushButton* b : {btOK, btCancel, btDelPath, btSwapPath, btDelSection, btInsertNode, btDelNode,
                         Button1}) {
    // Two buttons to a row, starting at row 3: the third, with i = 2, goes to row 4, column 0.
    grid->addWidget(b, 3 + i / 2, i % 2);
    ++i;
  }

  connect(btOK, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { done(2); });
  // Nothing is removed here; the caller receives 8 as the result of its Edit call.
  connect(btDelPath, &QPushButton::clicked, this, [this] {
    MarkChanged();
    done(8);
  });
  connect(btSwapPath, &QPushButton::clicked, this, [this] {
    scn::SwapPath(state_.Index);
    MarkChanged();
    done(1);
  });
  connect(btDelSection, &QPushButton::clicked, this, [this] {
    // The value DelSection returns becomes the dialog's result. done() ends the modal loop but not
    // this handler, so the change is still reported after it.
    done(scn::DelSection(state_.Index));
    MarkChanged();
  });
  connect(btInsertNode, &QPushButton::clicked, this, [this] {
    // Any answer but 1 means no node was inserted, and the dialog stays open with nothing
    // reported. Deleting a node works the same way.
    if (scn::InsertNode(state_) == 1) {
      MarkChanged();
      done(1);
    }
  });
  connect(btDelNode, &QPushButton::clicked, this, [this] {
    if (scn::DelNode(state_.Index) == 1) {
      MarkChanged();
      done(1);
    }
  });
  connect(Button1, &QPushButton::clicked, this, [this] {
    // The dialog stays open, so repeated presses step through the road types, with the preview
    // read from the document again after each.
    scn::NextRoadType(state_.Index, static_cast<int>(land::g_texSet.RoadTextureList.size()));
    ShowRoadPreview();
  });
}

// The same dialog object is reused for both modes, so each Edit call first sets these controls
// alike and then makes its own exceptions; otherwise the last use would show through.
void TPathForm::SetControlsEnabled(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{Edit1, edWidth, lbWidth, btOK, btCancel, btDelPath,
                                                    btSwapPath, btDelSection, btInsertNode, btDelNode,
                                                    Button1})
    w->setEnabled(on);
}

void TPathForm::CentreOnPointer() { CentreOn(this); }

// Shows the 32 by 32 texture of the path's road type. The picture stays black when there is no
// texture list, no 16-bit sheet or no valid path index.
void TPathForm::ShowRoadPreview() {
  QImage cell(32, 32, QImage::Format_RGB32);
  cell.fill(Qt::black);
  const auto& list = land::g_texSet.RoadTextureList;
  const auto& sheet = land::g_texSet.tex32;
  int path = state_.Index;
  if (!list.empty() && sheet.valid() && sheet.bpp == 16 && path >= 0 && path < scn::MaxPaths) {
    int t = scn::ScenarioDocument.Paths[static_cast<size_t>(path)].RoadTextur % static_cast<int>(list.size());
    // In C++ the remainder keeps the sign of the dividend, so a negative type is moved back into
    // range: with 5 textures, -2 becomes 3, while 7 has already become 2.
    if (t < 0) t += static_cast<int>(list.size());
    int c = list[static_cast<size_t>(t)];
    // The low four bits are the column and the next twelve the row, in cells of 32 pixels: 0x23
    // means column 3, row 2, which is pixel (96, 64).
    int x0 = (c & 15) * 32, y0 = ((c & 0xFFF0) >> 4) * 32;
    // A cell that would reach past the sheet is not read, and the preview stays black.
    if (x0 + 32 <= sheet.width && y0 + 32 <= sheet.height)
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) cell.setPixel(x, y, From565(sheet.pixel16(x0 + x, y0 + y)));
  }
  Image1->setPixmap(QPixmap::fromImage(cell));
}

int TPathForm::EditPathSettings(const scn::PathEditState& state) {
  auto& doc = scn::ScenarioDocument;
  if (state.Index < 0 || state.Index >= scn::MaxPaths) return 2;
  // The button handlers work on this copy while exec is running, so it must be set before the
  // dialog opens.
  state_ = state;
  widthOnly_ = false;
  const scn::TScnPath& path = doc.Paths[static_cast<size_t>(state.Index)];
  // The path's own type replaces the mode the caller passed; InsertNode is later given this state.
  state_.RoadMode = path.PathType;
  SetControlsEnabled(true);
  // The index names a path here, so there is no node for this button to delete.
  btDelNode->setEnabled(false);
  scn::PathDialogValues v = scn::PathDialogFor(state.Index);
  edWidth->setText(QString::fromStdString(v.Width));
  cbDefensive->setChecked(v.Defensive);
  cbOffensive->setChecked(v.Offensive);
  cbRetreat->setChecked(v.Retreat);
  Edit1->setText(FromCp1252(v.Name));
  Edit1->selectAll();
  Edit1->setFocus();
  Button1->setEnabled(path.PathType == 1);
  ShowRoadPreview();
  // Path types other than 1 have no road texture to choose, so the preview just drawn is covered
  // with black.
  if (path.PathType != 1) {
    QPixmap black(32, 32);
    black.fill(Qt::black);
    Image1->setPixmap(black);
  }
  CentreOnPointer();
  return exec();
}

int TPathForm::EditNodeWidth(const scn::PathEditState& state) {
  // In this mode the index is a node's, so it is checked against MaxNodes instead of MaxPaths.
  if (state.Index < 0 || state.Index >= scn::MaxNodes) return 2;
  state_ = state;
  // Tells OkClick to store one node's width instead of the whole set of path values.
  widthOnly_ = true;
  SetControlsEnabled(false);
  for (QWidget* w : std::initializer_list<QWidget*>{btDelPath, btOK, btCancel, lbWidth, edWidth, btDelNode})
    w->setEnabled(true);
  edWidth->setText(QString::number(scn::ScenarioDocument.Nodes[static_cast<size_t>(state.Index)].Width));
  edWidth->selectAll();
  edWidth->setFocus();
  CentreOnPointer();
  return exec();
}

void TPathForm::OkClick() {
  bool stored;
  if (widthOnly_) {
    stored = scn::StoreNodeWidth(state_.Index, ToCp1252(edWidth->text()));
  } else {
    scn::PathDialogValues v;
    v.Name = ToCp1252(Edit1->text());
    v.Width = ToCp1252(edWidth->text());
    v.Defensive = cbDefensive->isChecked();
    v.Offensive = cbOffensive->isChecked();
    v.Retreat = cbRetreat->isChecked();
    stored = scn::StorePathSettings(state_.Index, v);
  }
  if (!stored) return;  // the message has been shown; the designer corrects the width
  // Reported after the values are stored, so that whoever reacts to the event finds the new ones.
  MarkChanged();
  done(1);
}

// ---------------------------------------------------------------- area dialog

TAreaForm::TAreaForm() {
  setObjectName("AreaForm");
  setWindowTitle("Area settings");
  Label1 = new QLabel("Name:", this);
  Label1->setObjectName("Label1");
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setMaxLength(31);
  lbParent = new QLabel("Parent:", this);
  lbParent->setObjectName("lbParent");
  lbChildOf = new QLineEdit(this);
  lbChildOf->setObjectName("lbChildOf");
  lbChildOf->setReadOnly(true);
  cbLinkAreas = Check(this, "cbLinkAreas", "Link with other Areas");
  btOK = Button(this, "btOK", "OK");
  btOK->setDefault(true);
  btRemoveArea = Button(this, "btRemoveArea", "Delete");
  btCancel = Button(this, "btCancel", "Cancel");
  auto* grid = new QGridLayout(this);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(lbParent, 1, 0);
  grid->addWidget(lbChildOf, 1, 1);
  for (int k = 0; k < scn::AreaFlagCount; ++k) {
    // The temporary string lives until the end of the whole statement, so its c_str() stays valid
    // while Check copies it into the object name.
    CheckBoxes[static_cast<size_t>(k)] =
        Check(this, ("CheckBox" + std::to_string(k + 1)).c_str(), scn::AreaFlagCaptions[static_cast<size_t>(k)]);
    // Flags fill two columns from row 2, so k = 9 lands in row 6, column 1. The link box is fixed
    // in row 7, which leaves room for ten flags.
    grid->addWidget(CheckBoxes[static_cast<size_t>(k)], 2 + k / 2, k % 2);
  }
  grid->addWidget(cbLinkAreas, 7, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btOK);
  buttons->addWidget(btRemoveArea);
  buttons->addWidget(btCancel);
  grid->addLayout(buttons, 8, 0, 1, 2);
  connect(btOK, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(btRemoveArea, &QPushButton::clicked, this, [this] {
    // Sets the changed flag but removes no area; EditArea returns 8 to its caller.
    scn::ScenarioDocument.ScenarioChanged = true;
    done(8);
  });
  connect(btCancel, &QPushButton::clicked, this, [this] { done(2); });
}

// Qt calls reject for Escape and for closing the window, so both store the values just as OK does.
// The Cancel button avoids this by calling done(2) directly.
void TAreaForm::reject() { OkClick(); }

void TAreaForm::OkClick() {
  scn::AreaDialogValues v;
  for (int k = 0; k < scn::AreaFlagCount; ++k)
    v.Flags[static_cast<size_t>(k)] = CheckBoxes[static_cast<size_t>(k)]->isChecked();
  v.Name = ToCp1252(Edit1->text());
  v.Link = cbLinkAreas->isChecked();
  // Writes to the area chosen by the last EditArea call. No result is checked, so unlike the path
  // dialog this one closes on every OK.
  scn::StoreAreaSettings(area_, v);
  MarkChanged();
  done(1);
}

int TAreaForm::EditArea(int area, int selectedObject) {
  // The message does not stop the call: a wrong object kind with a valid area still opens the
  // dialog, while -1 is turned away by the range check below with the result 0.
  if (selectedObject != 3 || area == -1)
    plat::messageBox("TAreaForm.FormShow SelectedObject,Index", "Internal error");
  if (area < 0 || area >= scn::MaxAreas) return 0;
  area_ = area;
  CentreOn(this);
  scn::AreaDialogValues v = scn::AreaDialogFor(area);
  for (int k = 0; k < scn::AreaFlagCount; ++k)
    CheckBoxes[static_cast<size_t>(k)]->setChecked(v.Flags[static_cast<size_t>(k)]);
  // The parent row is shown just for an area that has a parent. Visibility is set both ways
  // because the dialog is reused from one area to the next.
  bool parent = !v.ParentName.empty();
  lbChildOf->setText(parent ? FromCp1252(v.ParentName) : QString(" "));
  lbChildOf->setVisible(parent);
  lbParent->setVisible(parent);
  Edit1->setText(FromCp1252(v.Name));
  Edit1->selectAll();
  Edit1->setFocus();
  cbLinkAreas->setChecked(v.Link);
  return exec();
}
