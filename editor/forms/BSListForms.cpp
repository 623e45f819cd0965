// The list-form behaviour-set windows.
#include "BSListForms.h"

#include <QCursor>
#include <QMenuBar>
#include <QVBoxLayout>
#include <algorithm>

#include "EditorForms.h"
#include "PickerForm.h"
#include "editor/document/CommandTable.h"
#include "editor/document/DocumentEdit.h"

namespace {
// Shows the document's list-form behaviour sets in a list window and edits one of them at a time
// in a modal dialog. A double click in the list picks a set, or claims a free one, and passes its
// index to the dialog, whose button grid is drawn from the document. Edits to sets and rows go
// straight into scn::ScenarioDocument and end in Changed(), which refills the list. The menu
// commands act on Selection, which is worked out as the menu opens.
constexpr std::array<int, 4> kLeft = {16, 120, 160, 264};
constexpr std::array<int, 4> kWidth = {97, 33, 97, 97};
constexpr int kTop = 64;

// The list window registers no document observer, so its refill is called directly. The pointer is
// null until CreateEditorForms has made the window and again after DestroyEditorForms.
void Changed() {
  scn::ScenarioDocument.ScenarioChanged = true;
  scn::NotifyDocument(scn::DocumentEvent::BehaviourSetsChanged);
  if (Forms().BSListForm) Forms().BSListForm->RebuildList();
}
}  // namespace

TBehSetForm::TBehSetForm() {
  setObjectName("BehSetForm");
  setWindowTitle("Behaviour Set");
  edBehSetName = new QLineEdit(this);
  edBehSetName->setObjectName("edBehSetName");
  edBehSetName->setGeometry(16, 16, 200, 21);
  for (int n = 0; n < scn::BSGridButtons; ++n) {
    auto* b = new QPushButton(QString("Button_%1").arg(n), this);
    b->setObjectName(QString("btBehaviourSet%1").arg(n));
    b->setGeometry(kLeft[static_cast<size_t>(n % 4)], kTop + 20 * (n / 4), kWidth[static_cast<size_t>(n % 4)], 17);
    // The keyboard stays in the name field when a grid button is clicked, and Enter there doesn't
    // press one.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, n] { RowButtonClick(n); });
    Buttons[static_cast<size_t>(n)] = b;
  }
  setFixedSize(380, 100);
  // textChanged also fires for setText, so filling_ keeps a mere display of the set from marking
  // the scenario as changed.
  connect(edBehSetName, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (filling_ || CurrentBehSet < 0 || CurrentBehSet >= scn::MaxBSListSets) return;
    scn::ScenarioDocument.BSListSets[static_cast<size_t>(CurrentBehSet)].Name = ToCp1252(text);
    Changed();
  });
}

void TBehSetForm::ShowListBehaviourSet(int set) {
  if (set < 0 || set >= scn::MaxBSListSets) return;
  filling_ = true;
  edBehSetName->setText(FromCp1252(scn::ScenarioDocument.BSListSets[static_cast<size_t>(set)].Name));
  filling_ = false;
  Grid = scn::ShowListBehaviourSet(set);
  for (int n = 0; n < scn::BSGridButtons; ++n) {
    Buttons[static_cast<size_t>(n)]->setText(FromCp1252(Grid.Captions[static_cast<size_t>(n)]));
    Buttons[static_cast<size_t>(n)]->setVisible(Grid.Visible[static_cast<size_t>(n)]);
  }
  // The height leaves room for one line below the rows, where New and Delete are expected: with 3
  // rows that line starts at y 124 and the dialog is 160 high.
  setFixedSize(380, 100 + 20 * Grid.Rows);
}

int TBehSetForm::EditSet(int set) {
  // Must be set before exec(), because the name handler, the row buttons and done() all find their
  // set through it.
  CurrentBehSet = set;
  ShowListBehaviourSet(set);
  return exec();
}

// A button's role depends on its caption, column and line. With Grid.Rows at 2, button 8 captioned
// "New" appends a row and button 9 captioned "Delete" drops the last one, while buttons 0 to 7
// edit the fields of the two rows.
void TBehSetForm::RowButtonClick(int n) {
  if (n < 0 || n >= scn::BSGridButtons || CurrentBehSet < 0) return;
  scn::ScenarioDocument.ScenarioChanged = true;
  Pickers().BehSetClickedButton = Buttons[static_cast<size_t>(n)];
  int line = n / 4;
  QString caption = Buttons[static_cast<size_t>(n)]->text();
  if (caption == "Delete" && n % 4 == 1 && line == Grid.Rows) {
    scn::DeleteLastBehSetRow(CurrentBehSet);
    ShowListBehaviourSet(CurrentBehSet);
  } else if (caption == "New" && n % 4 == 0 && line == Grid.Rows) {
    scn::ScriptEdit().CurrentBehSetRow = scn::AppendBehSetRow(CurrentBehSet);
    ShowListBehaviourSet(CurrentBehSet);
  } else if (line < Grid.Rows) {
    // The dialogs below get no row argument, so the row is put here first; GridRowMap turns the
    // line on the grid into the document's row.
    scn::ScriptEdit().CurrentBehSetRow = Grid.GridRowMap[static_cast<size_t>(line)];
    switch (n % 4) {
      case 0: ShowStateDialog(0); break;
      case 1: ShowOperatorDialog(); break;
      case 2: ShowStateDialog(1); break;
      default: ShowBehaviourDialog(); break;
    }
    edBehSetName->setFocus();
  }
  Changed();
  scn::ScriptEdit().CurrentBehSetRow = -1;
}

// Accepting, rejecting and closing the window all pass through done(), so CloseBehSet runs however
// the dialog ends, and before EditSet returns to its caller.
void TBehSetForm::done(int result) {
  scn::CloseBehSet(CurrentBehSet);
  Changed();
  QDialog::done(result);
}

TBSListForm::TBSListForm() {
  setObjectName("BSListForm");
  setWindowTitle("Behaviour Set");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QMenuBar(this);
  layout->setMenuBar(bar);
  menu1 = bar->addMenu("Bearbeiten");
  Delete1 = menu1->addAction("Delete Rows");
  Delete1->setShortcut(QKeySequence("Ctrl+X"));
  Copy1 = menu1->addAction("Copy Rows");
  Copy1->setShortcut(QKeySequence("Ctrl+C"));
  Paste1 = menu1->addAction("Paste Rows");
  Paste1->setShortcut(QKeySequence("Ctrl+V"));
  menu1->addSeparator();
  DeleteBehaviourSet1 = menu1->addAction("Delete Behaviour Set");
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setFont(QFont("Courier New"));
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(ListBox1);
  connect(menu1, &QMenu::aboutToShow, this, [this] { menu1Click(); });
  // The signal carries no position, so x is taken from the cursor, relative to this window.
  connect(ListBox1, &QListWidget::itemDoubleClicked, this,
          [this] { ListBox1DblClick(mapFromGlobal(QCursor::pos()).x()); });
  connect(Delete1, &QAction::triggered, this, [this] {
    scn::DeleteBSRows(Selection);
    Changed();
  });
  connect(Copy1, &QAction::triggered, this, [this] {
    // A copy held in this window, so it outlasts the next menu opening, which replaces Selection.
    Clipboard = Selection;
    scn::ScenarioDocument.ScenarioChanged = true;
  });
  connect(Paste1, &QAction::triggered, this, [this] {
    if (QListWidgetItem* item = ListBox1->currentItem()) scn::PasteBSRows(item->data(Qt::UserRole).toUInt(), Clipboard);
    Changed();
  });
  connect(DeleteBehaviourSet1, &QAction::triggered, this, [this] {
    scn::DeleteBehaviourSets(Selection);
    Changed();
  });
}

void TBSListForm::RebuildList() {
  ListBox1->clear();
  for (const auto& line : scn::RebuildBSList()) {
    auto* item = new QListWidgetItem(FromCp1252(line.Text));
    item->setData(Qt::UserRole, static_cast<uint>(line.Tag));
    ListBox1->addItem(item);
  }
}

void TBSListForm::ListBox1DblClick(int x) {
  QListWidgetItem* item = ListBox1->currentItem();
  if (!item) return;
  // The last line shares its tag with the empty lines; the text tells them apart.
  if (item->text().isEmpty()) return;
  uint32_t tag = item->data(Qt::UserRole).toUInt();
  int set = scn::BSTagSet(tag);
  // The leftmost 37 pixels act as the fold switch: a line showing [-] sets Collapsed to 1, one
  // showing [+] sets it to 0.
  if (x < 37 && set < scn::MaxBSListSets && (item->text().contains("[+]") || item->text().contains("[-]"))) {
    scn::ScenarioDocument.BSListSets[static_cast<size_t>(set)].Collapsed = item->text().contains("[-]") ? 1 : 0;
    RebuildList();
    return;
  }
  // A line that belongs to no set starts a new one, with FirstRow at -1; a negative index means
  // none was free.
  if (set == scn::BSNoField) {
    set = scn::GetFreeBehSet();
    if (set < 0) return;
    scn::ScenarioDocument.BSListSets[static_cast<size_t>(set)].FirstRow = -1;
  }
  if (set >= scn::MaxBSListSets || !Forms().BehSetForm) return;
  Forms().BehSetForm->EditSet(set);
  RebuildList();
}

// Deselects everything, lets ClassifyBSSelection settle on one kind, then reselects the lines
// whose tags it kept, so the highlight matches what a command will act on. Lines sharing a kept
// tag come back together.
void TBSListForm::menu1Click() {
  std::vector<uint32_t> tags;
  std::vector<QListWidgetItem*> items;
  for (int i = 0; i < ListBox1->count(); ++i)
    if (ListBox1->item(i)->isSelected()) {
      items.push_back(ListBox1->item(i));
      tags.push_back(ListBox1->item(i)->data(Qt::UserRole).toUInt());
      ListBox1->item(i)->setSelected(false);
    }
  Selection = scn::ClassifyBSSelection(tags);
  for (size_t k = 0; k < items.size(); ++k)
    if (std::find(Selection.Tags.begin(), Selection.Tags.end(), tags[k]) != Selection.Tags.end())
      items[k]->setSelected(true);
  DeleteBehaviourSet1->setEnabled(Selection.Kind == scn::bkSet);
  Delete1->setEnabled(Selection.Kind == scn::bkRow);
  Copy1->setEnabled(Selection.Kind == scn::bkRow);
}
