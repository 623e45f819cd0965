// The combat-script list and the combat-script window.
#include "ScriptForms.h"

#include <QCursor>
#include <QFont>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

#include "EditorForms.h"
#include "PickerForm.h"
#include "editor/document/CommandTable.h"
#include "editor/document/CombatGroups.h"
#include "editor/document/DocumentEdit.h"
#include "editor/document/MapEditing.h"
#include "editor/document/ScriptList.h"
#include "platform/Platform.h"

namespace {
// Left edges and widths of the five grid columns, indexed by i % 5. They leave 7 pixels between
// neighbours: 16 + 81 = 97, and the next column starts at 104.
constexpr std::array<int, 5> kColumnLeft = {16, 104, 208, 312, 336};
constexpr std::array<int, 5> kColumnWidth = {81, 97, 97, 17, 25};
constexpr std::array<const char*, 5> kColumnHint = {"Command", "Parameter 1", "Parameter 2", "Formation", "Message"};

// The script being edited, or null when CurrentScript is out of range, as after the window has
// closed. The signal handlers test this before they write.
scn::TCombatScript* Script() {
  int s = scn::ScriptEdit().CurrentScript;
  return s >= 0 && s < scn::MaxCombatScripts ? &scn::ScenarioDocument.CombatScripts[static_cast<size_t>(s)] : nullptr;
}

void RedrawScriptList() {
  if (Forms().ScriptList) Forms().ScriptList->RebuildList(-1, -1);
}

QPushButton* HeaderButton(QWidget* parent, const char* name, const char* hint, int x, int y, int w) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setGeometry(x, y, w, 21);
  // Push buttons in a dialog are auto-default, so without this Enter in a name field would press
  // one of them.
  b->setAutoDefault(false);
  return b;
}
}  // namespace

// ---------------------------------------------------------------- the script window

TCGScriptForm::TCGScriptForm() {
  setObjectName("CGScriptForm");
  setWindowTitle("Combat Script");
  edScriptShort = new QLineEdit(this);
  edScriptShort->setObjectName("edScriptShort");
  edScriptShort->setToolTip("Scriptname short");
  edScriptShort->setMaxLength(8);
  edScriptShort->setFont(QFont("Courier New"));
  edScriptShort->setGeometry(16, 8, 81, 21);
  edScriptLong = new QLineEdit(this);
  edScriptLong->setObjectName("edScriptLong");
  edScriptLong->setToolTip("Scriptname long");
  edScriptLong->setMaxLength(16);
  edScriptLong->setGeometry(104, 8, 201, 21);
  btEventCommand = HeaderButton(this, "btEventCommand", "Event", 16, 40, 81);
  btEventParm1 = HeaderButton(this, "btEventParm1", "Parameter 1", 104, 40, 97);
  btEventParm2 = HeaderButton(this, "btEventParm2", "Parameter 2", 208, 40, 97);
  btPriority = HeaderButton(this, "btPriority", "Priority", 312, 40, 49);
  cbRemove = new QCheckBox("Remove on exit", this);
  cbRemove->setObjectName("cbRemove");
  cbRemove->setGeometry(16, 70, 120, 21);
  cbReturnTop = new QCheckBox("Return to top", this);
  cbReturnTop->setObjectName("cbReturnTop");
  cbReturnTop->setGeometry(140, 70, 110, 21);
  btBehaviourSet = HeaderButton(this, "btBehaviourSet", "BehaviourSet", 256, 70, 60);
  btBehaviourSet->setText("BehaviourSet");
  cbScriptSet = new QComboBox(this);
  cbScriptSet->setObjectName("cbScriptSet");
  cbScriptSet->addItems({"Set 1", "Set 2", "Set 3"});
  cbScriptSet->setGeometry(320, 70, 60, 21);
  for (int i = 0; i < scn::GridButtons; ++i) {
    auto* b = new QPushButton(QString("Button_%1").arg(i), this);
    b->setObjectName(QString("bt_%1").arg(i));
    b->setGeometry(kColumnLeft[static_cast<size_t>(i % 5)], (i / 5) * 20 + 104,
                   kColumnWidth[static_cast<size_t>(i % 5)], 17);
    b->setVisible(false);
    // A click on the grid leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, i] { RowButtonClick(i); });
    RowButtons[static_cast<size_t>(i)] = b;
  }
  RowButtons[0]->setText("New");
  RowButtons[0]->setVisible(true);
  setFixedSize(400, clientHeight_);

  // textChanged also fires on setText, so the filling_ test keeps ShowCombatScript from writing
  // values back and marking the document changed. The handlers for the long name and the check
  // boxes have the same guard.
  connect(edScriptShort, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (filling_ || !Script()) return;
    // StoreScriptNames takes both names, so the stored long name is passed along unchanged.
    scn::StoreScriptNames(scn::ScriptEdit().CurrentScript, ToCp1252(text), Script()->NameLong);
    Changed();
  });
  connect(edScriptLong, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (filling_ || !Script()) return;
    Script()->NameLong = ToCp1252(text).substr(0, 16);
    Changed();
  });
  connect(cbRemove, &QCheckBox::toggled, this, [this](bool on) {
    if (filling_ || !Script()) return;
    Script()->RemoveOnExit = on;
    Changed();
  });
  connect(cbReturnTop, &QCheckBox::toggled, this, [this](bool on) {
    if (filling_ || !Script()) return;
    Script()->ReturnToTop = on;
    Changed();
  });
  connect(btEventCommand, &QPushButton::clicked, this, [this] {
    Pickers().ClickedButton = btEventCommand;
    std::string name, g1, p1, g2, p2;
    // The picker returns the new event together with its parameters, so the fields and captions of
    // all three are replaced at once; the old parameters belonged to the previous event.
    if (ShowEventDialog(name, g1, p1, g2, p2) && Script()) {
      scn::TCombatScript& s = *Script();
      s.Event = name;
      s.EventParm1Group = g1;
      s.EventParm1 = p1;
      s.EventParm2Group = g2;
      s.EventParm2 = p2;
      btEventCommand->setText(FromCp1252(name));
      btEventParm1->setText(FromCp1252(p1));
      btEventParm2->setText(FromCp1252(p2));
      Changed();
    }
  });
  for (int column : {0, 1}) {
    QPushButton* button = column == 0 ? btEventParm1 : btEventParm2;
    connect(button, &QPushButton::clicked, this, [this, column, button] {
      Pickers().ClickedButton = button;
      std::string group, value;
      // The script's event decides which values the picker offers for this parameter. The picker
      // stores nothing, so the group and value are written here.
      if (Script() && ShowEventParmDialog(group, value, Script()->Event, column)) {
        (column == 0 ? Script()->EventParm1Group : Script()->EventParm2Group) = group;
        (column == 0 ? Script()->EventParm1 : Script()->EventParm2) = value;
        button->setText(FromCp1252(value));
        Changed();
      }
    });
  }
  connect(btPriority, &QPushButton::clicked, this, [this] {
    Pickers().ClickedButton = btPriority;
    // ShowPriorityDialog has stored the value already; Changed marks the document and redraws the
    // list.
    if (ShowPriorityDialog()) Changed();
  });
  connect(btBehaviourSet, &QPushButton::clicked, this, [this] {
    scn::ScenarioDocument.ScenarioChanged = true;
    // The behaviour-set editor opens here on the script's own set.
    RedrawScriptList();
  });
}

// Common end of an edit in this window. The list is redrawn last, after the document's listeners
// have been told.
void TCGScriptForm::Changed() {
  scn::ScenarioDocument.ScenarioChanged = true;
  scn::NotifyDocument(scn::DocumentEvent::ScriptsChanged);
  RedrawScriptList();
}

// Fills the window from one script and lays out its row grid. An index out of range leaves the
// window as it was. Call it again after rows are added or removed, because RowButtonClick relies
// on the Grid kept here.
void TCGScriptForm::ShowCombatScript(int script) {
  auto& doc = scn::ScenarioDocument;
  if (script < 0 || script >= scn::MaxCombatScripts) return;
  // Setting the widgets below fires their change signals; until filling_ is cleared at the end,
  // the handlers ignore them.
  filling_ = true;
  const scn::TCombatScript& s = doc.CombatScripts[static_cast<size_t>(script)];
  btEventCommand->setText(FromCp1252(s.Event));
  btEventParm1->setText(FromCp1252(s.EventParm1));
  btEventParm2->setText(FromCp1252(s.EventParm2));
  edScriptShort->setText(FromCp1252(s.NameShort));
  edScriptLong->setText(FromCp1252(s.NameLong));
  cbRemove->setChecked(s.RemoveOnExit != 0);
  cbReturnTop->setChecked(s.ReturnToTop != 0);
  // The behaviour set is looked up by the script's own number, and that array has its own limit.
  if (script < scn::MaxBehaviourSets) {
    const char* name = doc.BehaviourSets[static_cast<size_t>(script)].Name;
    // Name is a character array that may fill its 32 bytes without a terminator, so the length is
    // bounded.
    btBehaviourSet->setText(FromCp1252(std::string(name, strnlen(name, 32))));
  }
  btPriority->setText(QString::number(s.Priority));
  // A set number outside 0 to 2 shows as no choice.
  cbScriptSet->setCurrentIndex(s.ScriptSet >= 0 && s.ScriptSet < 3 ? s.ScriptSet : -1);
  Grid = scn::ShowCombatScriptGrid(script);
  for (int i = 0; i < scn::GridButtons; ++i) {
    const scn::GridButton& g = Grid.Buttons[static_cast<size_t>(i)];
    QPushButton* b = RowButtons[static_cast<size_t>(i)];
    b->setText(FromCp1252(g.Caption));
    b->setToolTip(i < Grid.Rows * 5 ? kColumnHint[static_cast<size_t>(i % 5)] : "");
    b->setVisible(g.Visible);
  }
  clientHeight_ = Grid.ClientHeight;
  setFixedSize(400, clientHeight_);
  // The title says so when the script has more rows than the grid can show.
  setWindowTitle(Grid.ScriptRows > Grid.Rows
                     ? QString("Combat Script (%1 of %2 rows shown)").arg(Grid.Rows).arg(Grid.ScriptRows)
                     : QString("Combat Script"));
  filling_ = false;
}

// CurrentScript must be set before exec(), because the handlers, the pickers and done() find the
// script through it.
int TCGScriptForm::EditScript(int script) {
  scn::ScriptEdit().CurrentScript = script;
  ShowCombatScript(script);
  return exec();
}

void TCGScriptForm::RowButtonClick(int i) {
  auto& doc = scn::ScenarioDocument;
  int script = scn::ScriptEdit().CurrentScript;
  if (i < 0 || i >= scn::GridButtons || script < 0) return;
  doc.ScenarioChanged = true;
  QPushButton* button = RowButtons[static_cast<size_t>(i)];
  Pickers().ClickedButton = button;
  int line = i / 5;
  QString caption = button->text();
  // The New and Delete buttons stand on the line just below the last row shown, so they are
  // recognised by caption, column and line together; a row with the same text is not taken for
  // one.
  if (caption == scn::DeleteRowCaption && i % 5 == 1 && line == Grid.Rows) {
    scn::DeleteLastScriptRow(script);
    ShowCombatScript(script);
  } else if (caption == scn::NewRowCaption && i % 5 == 0 && line == Grid.Rows) {
    scn::ScriptEdit().CurrentRow = scn::AppendScriptRow(script);
    ShowCombatScript(script);
  } else if (line < Grid.Rows) {
    // A grid line is a position on screen; GridRowMap turns it into the index in the document's
    // ScriptRows.
    int row = Grid.GridRowMap[static_cast<size_t>(line)];
    scn::ScriptEdit().CurrentRow = row;
    // A reference to the document's row, so the captions made after ShowCommandDialog come from
    // what that picker has just stored.
    scn::TScriptRow& r = doc.ScriptRows[static_cast<size_t>(row)];
    switch (i % 5) {
      case 0: {
        std::string p1, p2;
        if (ShowCommandDialog(p1, p2)) {
          // The picker sets the caption of the clicked button alone; the parameter captions to its
          // right are renewed here, since a new command brings its own parameters.
          RowButtons[static_cast<size_t>(i + 1)]->setText(FromCp1252(scn::RowButtonCaption(r, 1)));
          RowButtons[static_cast<size_t>(i + 2)]->setText(FromCp1252(scn::RowButtonCaption(r, 2)));
        }
        break;
      }
      case 1:
      case 2: ShowParmDialog(r.Command, i % 5 - 1); break;
      case 3: {
        int f = ShowFormationDialog();
        // ShowFormationDialog stores nothing itself, so the row gets its formation here.
        if (f >= 0) r.Formation = f;  // Cancel keeps the formation
        break;
      }
      default:
        // The message editor opens here for the row.
        edScriptShort->setFocus();
        break;
    }
  }
  scn::NotifyDocument(scn::DocumentEvent::ScriptsChanged);
  RedrawScriptList();
  // CurrentRow holds for the length of one click; the pickers use it to find the row they store
  // into.
  scn::ScriptEdit().CurrentRow = -1;
}

// Escape and the close button also end here through reject(), so closing stores the names in those
// cases too.
void TCGScriptForm::done(int result) {
  int script = scn::ScriptEdit().CurrentScript;
  if (script >= 0 && script < scn::MaxCombatScripts) {
    scn::StoreScriptNames(script, ToCp1252(edScriptShort->text()), ToCp1252(edScriptLong->text()));
    // cbScriptSet has no change handler; its choice reaches the document here.
    scn::ScenarioDocument.CombatScripts[static_cast<size_t>(script)].ScriptSet = cbScriptSet->currentIndex();
    scn::NotifyDocument(scn::DocumentEvent::ScriptsChanged);
  }
  // Cleared after the store, which still needs the index. From here Script() is null and the edit
  // handlers write nothing.
  scn::ScriptEdit().CurrentScript = -1;
  RedrawScriptList();
  QDialog::done(result);
}

// ---------------------------------------------------------------- the script list

TCGScriptList::TCGScriptList() {
  setObjectName("CGScriptList");
  setWindowTitle("Combat Scripts");
  auto* layout = new QVBoxLayout(this);
  // Without margins the list starts at the window's left edge, so an x in window coordinates also
  // serves as an x in the list.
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
  DeleteScript1 = menu1->addAction("Delete Script");
  QMenu* type = bar->addMenu("Global Script");
  GlobalScript1 = type->addAction("Show Global Script");
  QMenu* misc = bar->addMenu("Misc");
  miShowBehaviourSet1 = misc->addAction("Show BehaviourSet");
  miShowBehaviourSet1->setCheckable(true);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setFont(QFont("Courier New"));
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(ListBox1);
  resize(560, 400);

  // Opening the menu runs menu1Click first, which works out the selection that the row and script
  // actions use and enables the ones that fit it.
  connect(menu1, &QMenu::aboutToShow, this, [this] { menu1Click(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] {
    // itemDoubleClicked does not carry a position, so the pointer is read here to tell a click on
    // the [+] or [-] marker from one on the text.
    ListBox1DblClick(mapFromGlobal(QCursor::pos()).x());
  });
  auto changed = [this] {
    scn::ScenarioDocument.ScenarioChanged = true;
    scn::NotifyDocument(scn::DocumentEvent::ScriptsChanged);
    RebuildList(-1, -1);
  };
  connect(Delete1, &QAction::triggered, this, [changed] {
    scn::DeleteRows(scn::ScriptList().Selection);
    changed();
  });
  connect(Copy1, &QAction::triggered, this, [] {
    scn::ScenarioDocument.ScenarioChanged = true;
    // The clipboard gets its own copy of the selection, so reopening the menu, which replaces
    // Selection, leaves the copied one alone.
    scn::ScriptList().Clipboard = scn::ScriptList().Selection;
  });
  connect(Paste1, &QAction::triggered, this, [this, changed] {
    QListWidgetItem* item = ListBox1->currentItem();
    // Pastes at the line that is current in the list, known by its tag; without a current line
    // nothing is pasted.
    if (item) scn::PasteRows(item->data(Qt::UserRole).toUInt(), scn::ScriptList().Clipboard);
    changed();
  });
  connect(DeleteScript1, &QAction::triggered, this, [changed] {
    scn::DeleteScripts(scn::ScriptList().Selection);
    changed();
  });
  connect(GlobalScript1, &QAction::triggered, this, [this] {
    setWindowTitle("Global Script");
    // Drops the selection in the combat group tree before the list switches to the global group,
    // given as both ends of the range.
    scn::CombatGroupTreeSelection() = {};
    RebuildList(scn::GlobalGroup, scn::GlobalGroup);
  });
  connect(miShowBehaviourSet1, &QAction::toggled, this,
          [](bool on) { scn::ScriptList().ShowBehaviourSet = on; });
}

// Replaces the list's lines with those scn::RebuildList returns. Existing QListWidgetItem pointers
// are invalid afterwards, because clear() deletes the items.
void TCGScriptList::RebuildList(int first, int last) {
  // clear() sends the list back to its top, so the scroll position is saved here and restored
  // after refilling.
  int top = ListBox1->verticalScrollBar() ? ListBox1->verticalScrollBar()->value() : 0;
  ListBox1->clear();
  for (const auto& line : scn::RebuildList(first, last)) {
    auto* item = new QListWidgetItem(FromCp1252(line.Text));
    // The tag ties a line to its script or group; the handlers go by it rather than by the line's
    // position.
    item->setData(Qt::UserRole, static_cast<uint>(line.Tag));
    ListBox1->addItem(item);
  }
  if (ListBox1->verticalScrollBar()) ListBox1->verticalScrollBar()->setValue(top);
}

void TCGScriptList::ListBox1DblClick(int x) {
  QListWidgetItem* item = ListBox1->currentItem();
  if (!item) return;
  uint32_t tag = item->data(Qt::UserRole).toUInt();
  int script = scn::TagScript(tag);
  // The first 37 pixels are the marker's zone: a double click at x = 36 on a header folds or
  // unfolds it, while one at x = 37 opens the script.
  if (x < 37 && tag != scn::NoLineTag && script < scn::MaxCombatScripts) {
    auto& cs = scn::ScenarioDocument.CombatScripts[static_cast<size_t>(script)];
    if (item->text().contains("[+]") || item->text().contains("[-]")) {
      // [-] marks an unfolded script, so it becomes collapsed (1); [+] becomes unfolded (0).
      cs.Collapsed = item->text().contains("[-]") ? 1 : 0;
      // The rebuild deletes item, so the method returns without touching it again.
      RebuildList(-1, -1);
      return;
    }
  }
  btAddNewScriptClick();
}

// Opens the script of the current line. A line that has a group but no script gets a new script in
// that group first; a negative result from AddNewScript ends the action with nothing opened.
void TCGScriptList::btAddNewScriptClick() {
  QListWidgetItem* item = ListBox1->currentItem();
  if (!item) return;
  uint32_t tag = item->data(Qt::UserRole).toUInt();
  if (tag == scn::NoLineTag) return;
  int script = scn::TagScript(tag);
  if (script == scn::TagNoScript) {
    script = scn::AddNewScript(scn::TagGroup(tag));
    if (script < 0) return;
    scn::ScenarioDocument.ScenarioChanged = true;
    scn::NotifyDocument(scn::DocumentEvent::ScriptsChanged);
  }
  if (script >= scn::MaxCombatScripts || !Forms().ScriptForm) return;
  // Modal: done() rebuilds this list when the window closes, so item must not be used after this
  // call.
  Forms().ScriptForm->EditScript(script);
}

// Reduces the user's selection to the lines ClassifySelection accepts and stores it for the menu's
// actions. tags and items run in parallel, so entry k of both means the same line.
void TCGScriptList::menu1Click() {
  std::vector<uint32_t> tags;
  std::vector<QListWidgetItem*> items;
  for (int i = 0; i < ListBox1->count(); ++i)
    if (ListBox1->item(i)->isSelected()) {
      items.push_back(ListBox1->item(i));
      tags.push_back(ListBox1->item(i)->data(Qt::UserRole).toUInt());
      // Everything is deselected first; the second loop selects again the lines whose tags were
      // kept, so the list shows what an action will work on.
      ListBox1->item(i)->setSelected(false);
    }
  scn::TLineSelection sel = scn::ClassifySelection(tags);
  for (size_t k = 0; k < items.size(); ++k)
    if (std::find(sel.Tags.begin(), sel.Tags.end(), tags[k]) != sel.Tags.end()) items[k]->setSelected(true);
  scn::ScriptList().Selection = sel;
  // Deleting a script needs header lines, while deleting and copying rows need row lines. Paste
  // depends on the current line instead, so it stays enabled.
  DeleteScript1->setEnabled(sel.Kind == scn::lkHeader);
  Delete1->setEnabled(sel.Kind == scn::lkRow);
  Copy1->setEnabled(sel.Kind == scn::lkRow);
  Paste1->setEnabled(true);
}
