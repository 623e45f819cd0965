/*
 * Shows the test-run plan, the strike tables, the mission goals and the behaviour sets as views
 * over state kept elsewhere. The last three windows read from StrikeForm, GoalsForm and
 * BehaviourSetForm, pass user changes back to them and then redraw from them, so the controls are
 * never the lasting copy. The strike and goal windows are made once and refreshed at each showing,
 * while the other two dialogs are built anew each time. InstallListForms connects the test run to
 * its dialog and has to run before that hook is used.
 */
#include "ListForms.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "EditorForms.h"
#include "HauptFormular.h"
#include "ProjectForms.h"
#include "editor/document/MissionGoals.h"
#include "editor/document/ScenarioDocument.h"

// ---------------------------------------------------------------- StartQX

TStartQX::TStartQX(land::TestRunPlan& plan, QWidget* parent) : QDialog(parent) {
  setWindowTitle("StartQX");
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Adds one caption and value row and moves row on. Eight calls fill rows 0 to 7, so the Modify
  // buttons land in row 8 and the start buttons in row 9.
  auto line = [&](const char* label, const std::string& value, const char* name) {
    grid->addWidget(new QLabel(label), row, 0);
    auto* l = new QLabel(FromCp1252(value));
    l->setObjectName(name);
    grid->addWidget(l, row++, 1);
  };
  auto mod = [&](bool m) { return std::string(m ? "modified" : "ok"); };
  line("Projectfilename:", plan.runName, "lbPrjFilename");
  line("Scenariofile (.SCN):", mod(plan.modified[land::kScenarioModified]), "lbSCNMod");
  line("Textfiles (.TXT):", mod(plan.modified[land::kTextsModified]), "lbTXTMod");
  line("Landscape (.SCP):", mod(plan.modified[land::kLandscapeModified]), "lbSCPMod");
  line("ObjectBlocks (.OBS):", mod(plan.modified[land::kBlocksModified]), "lbOBSMod");
  line("MapGenSet (.MGS):", mod(plan.modified[land::kGeneratorModified]), "lbMGSMod");
  line("FinalData:", plan.rebuildText, "lbRebuild");
  line("Execute commandline:", plan.commandLine, "lbCommandLine");
  auto* modifyScenario = new QPushButton("Modify");
  modifyScenario->setObjectName("Button3");
  // Writes into the caller's plan through a reference, so the plan must outlive the dialog.
  // ShowStartQX ensures this by staying in exec() until the dialog closes.
  connect(modifyScenario, &QPushButton::clicked, this, [&plan] { plan.modified[land::kScenarioModified] = true; });
  auto* modifyLandscape = new QPushButton("Modify");
  modifyLandscape->setObjectName("Button4");
  connect(modifyLandscape, &QPushButton::clicked, this, [&plan] { plan.modified[land::kLandscapeModified] = true; });
  auto* start = new QPushButton("Save modified and start game");
  start->setObjectName("Button1");
  connect(start, &QPushButton::clicked, this, [this] { done(1); });
  auto* all = new QPushButton("Save all and start game");
  all->setObjectName("Button2");
  // The result tells the test run what to save: 1 for modified parts, 2 for all. Closing the
  // dialog another way gives 0.
  connect(all, &QPushButton::clicked, this, [this] { done(2); });
  grid->addWidget(modifyScenario, row, 0);
  grid->addWidget(modifyLandscape, row++, 1);
  grid->addWidget(start, row, 0);
  grid->addWidget(all, row, 1);
}

int ShowStartQX(land::TestRunPlan& plan) {
  TStartQX dialog(plan, Forms().HauptFormular);
  return dialog.exec();
}

// ---------------------------------------------------------------- strikes

TForm3::TForm3() {
  setWindowTitle("Form3");
  setObjectName("Form3");
  auto* layout = new QVBoxLayout(this);
  auto* tabs = new QTabWidget;
  layout->addWidget(tabs);
  const char sides[2] = {'g', 'a'};
  // Indexed by grid column. Column 0 holds the row numbers and its entry is not read, as the loop
  // starts at 1.
  const char* headings[10] = {"", "Nr", "Artillery", "#", "volleys", "", "Nr", "Airstrikes", "Cannon", "Bomb"};
  for (int side = 0; side < 2; ++side) {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    for (int c = 1; c <= scn::kStrikeColumns; ++c) grid->addWidget(new QLabel(headings[c]), 0, c);
    for (int r = 1; r <= scn::kStrikeRows; ++r) {
      grid->addWidget(new QLabel(QString::number(r) + "."), r, 0);
      for (int c = 1; c <= scn::kStrikeColumns; ++c) {
        // The name is the only link between a cell and its control: side letter, column, row, both
        // counted from 1. German column 2, row 3 is "g23", and FindStrikeControl must build the
        // same string.
        const QString name = QString(sides[side]) + QString::number(c) + QString::number(r);
        if (scn::StrikeGrid::IsEdit(c)) {
          auto* edit = new QLineEdit;
          edit->setObjectName(name);
          // textEdited, like activated below, reports only what the user does, not values set by
          // code. Changed expects the column counted from 1 but the row from 0, hence r - 1.
          connect(edit, &QLineEdit::textEdited, this, [this, side, c, r] { Changed(side, c, r - 1); });
          grid->addWidget(edit, r, c);
        } else if (scn::StrikeGrid::IsList(c)) {
          auto* list = new QComboBox;
          list->setObjectName(name);
          connect(list, &QComboBox::activated, this, [this, side, c, r] { Changed(side, c, r - 1); });
          grid->addWidget(list, r, c);
        }
      }
    }
    tabs->addTab(page, side == 0 ? "German" : "American");
  }
}

// Both column and row count from 0 here, so callers holding a column counted from 1 subtract one.
// A column that got neither an edit nor a list yields null, which the callers' casts skip.
QWidget* TForm3::FindStrikeControl(int column, int row, char side) const {
  return findChild<QWidget*>(QString(side) + QString::number(column + 1) + QString::number(row + 1));
}

// Copies each side's table into the grid and then the grid into the controls. Lists are emptied
// and refilled before their selection is set, because clearing drops it. refreshing_ makes Changed
// ignore anything triggered meanwhile.
void TForm3::Refresh() {
  refreshing_ = true;
  auto& form = StrikeForm();
  for (int side = 0; side < 2; ++side) {
    scn::ArtAirTableToGrid(form, side);
    for (int c = 1; c <= scn::kStrikeColumns; ++c)
      for (int r = 0; r < scn::kStrikeRows; ++r) {
        QWidget* w = FindStrikeControl(c - 1, r, side == 0 ? 'g' : 'a');
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
          edit->setText(FromCp1252(form.grid[side].edits[size_t(c)][size_t(r)]));
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
          const scn::StrikeList& l = form.grid[side].lists[size_t(c)][size_t(r)];
          list->clear();
          for (const auto& item : l.items) list->addItem(FromCp1252(item));
          list->setCurrentIndex(l.selected);
        }
      }
  }
  refreshing_ = false;
}

void TForm3::Changed(int side, int column, int row) {
  if (refreshing_) return;
  auto& form = StrikeForm();
  QWidget* w = FindStrikeControl(column - 1, row, side == 0 ? 'g' : 'a');
  if (auto* edit = qobject_cast<QLineEdit*>(w)) form.grid[side].edits[size_t(column)][size_t(row)] = ToCp1252(edit->text());
  if (auto* list = qobject_cast<QComboBox*>(w)) {
    // Artillery in column 2 and aircraft in column 7 go through their own methods instead of a
    // plain index assignment. The other lists simply record the new index.
    if (column == 2) form.ChooseCalibre(side, row, list->currentIndex());
    else if (column == 7) form.ChooseAircraft(side, row, list->currentIndex());
    else form.grid[side].lists[size_t(column)][size_t(row)].selected = list->currentIndex();
  }
  scn::StoreStrikeGrid(form);
  // Reads everything back after the store, so the window shows what the document holds rather than
  // what was typed.
  Refresh();
}

// ---------------------------------------------------------------- goals

TMissGoalForm::TMissGoalForm() {
  setWindowTitle("MissGoalForm");
  setObjectName("MissGoalForm");
  auto* layout = new QVBoxLayout(this);
  table = new QTableWidget(scn::kGoalRows, scn::kGoalLists);
  table->setHorizontalHeaderLabels({"Desc", "Goal Type", "Condition", "%", "Parameter 1", "Parameter 2"});
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  // Typing into cells is switched off; text changes go through the double-click handler and the
  // goals form, which keeps the table a pure display.
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(table);
  // The signal also passes the column and the previous cell, but only the new row matters here. Qt
  // passes -1 if there is no current cell.
  connect(table, &QTableWidget::currentCellChanged, this, [](int row) { scn::GoalsForm().SelectRow(row); });
  connect(table, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
    if (column == scn::kGoalDescription) {
      scn::GoalsForm().EditDescription([this](const std::string& text) {
        bool ok = false;
        QString entered = QInputDialog::getText(this, "EnterStr", "", QLineEdit::Normal, FromCp1252(text), &ok);
        // On Cancel the old text is returned, so EditDescription receives an unchanged description
        // instead of an empty one.
        return ok ? ToCp1252(entered) : text;
      });
    }
    // The other cells take the parameter pickers' answers (scn::GoalsForm().EditCell).
    RefreshGoalLists();
  });
  connect(table, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    auto& f = scn::GoalsForm();
    QAction* copy = menu.addAction("Copy");
    QAction* cut = menu.addAction("Delete");
    QAction* paste = menu.addAction("Paste");
    copy->setEnabled(f.CanCopyOrDelete());
    cut->setEnabled(f.CanCopyOrDelete());
    paste->setEnabled(f.CanPaste());
    // Dismissing the menu returns null, which matches none of the three actions, so only the
    // refresh below follows.
    QAction* chosen = menu.exec(table->viewport()->mapToGlobal(at));
    if (chosen == copy) f.Copy();
    if (chosen == cut) f.Delete();
    if (chosen == paste) f.Paste();
    RefreshGoalLists();
  });
  RefreshGoalLists();
}

// The lists are indexed column first, the table row first. setItem takes ownership and deletes the
// item it replaces. A negative current means no goal is selected, and then no row is highlighted.
void TMissGoalForm::RefreshGoalLists() {
  const auto lists = scn::GoalsForm().Lists();
  for (int c = 0; c < scn::kGoalLists; ++c)
    for (int r = 0; r < scn::kGoalRows; ++r)
      table->setItem(r, c, new QTableWidgetItem(FromCp1252(lists[size_t(c)][size_t(r)])));
  if (scn::GoalsForm().current >= 0) table->selectRow(scn::GoalsForm().current);
}

// ---------------------------------------------------------------- behaviour sets

TBehSetC::TBehSetC() {
  setWindowTitle("BehSetC");
  setObjectName("BehSetC");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("BehaviourSets:"), 0, 0);
  lbBSList = new QListWidget;
  lbBSList->setObjectName("lbBSList");
  grid->addWidget(lbBSList, 1, 0, 1, 4);
  grid->addWidget(new QLabel("BehaviourSetName:"), 2, 0);
  edName = new QLineEdit;
  edName->setObjectName("edName");
  grid->addWidget(edName, 2, 1, 1, 3);
  const char* rows[] = {"Armor = 0", "Armor > 0", "Tank, AT Guns"};
  grid->addWidget(new QLabel("If"), 3, 1);
  grid->addWidget(new QLabel("then"), 3, 2);
  grid->addWidget(new QLabel("else"), 3, 3);
  // controls[i], kBehControls[i] and the form's selected[i] share one index, which ShowControls
  // and ReadControls depend on.
  for (size_t i = 0; i < scn::kBehControls.size(); ++i) {
    const scn::BehControl& c = scn::kBehControls[i];
    auto* box = new QComboBox;
    box->setObjectName("ComboBox" + QString::number(c.number));
    controls[i] = box;
    if (c.situation <= 2) {
      // Situations 0 to 2 fill the If/then/else table: situation 1 with first value 2 goes to row
      // 5, column 3, under "else". Situation 4 gets row 7, and any other gets row 8.
      grid->addWidget(box, 4 + c.situation, 1 + c.values[0]);
    } else {
      const int row = c.situation == 4 ? 7 : 8;
      grid->addWidget(new QLabel(c.situation == 4 ? "Withdraw" : "Under Attack"), row, 0);
      grid->addWidget(box, row, 1);
    }
  }
  for (int r = 0; r < 3; ++r) grid->addWidget(new QLabel(rows[r]), 4 + r, 0);
  connect(lbBSList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // The boxes still show the set being left, so their choices are saved before ClickItem moves
    // on. The row is also taken before Open(-2) clears the list, which deletes the clicked item.
    ReadControls();
    const bool closes = BehaviourSetForm().ClickItem(lbBSList->row(item));
    Open(-2);
    if (closes) accept();
  });
  connect(edName, &QLineEdit::textEdited, this, [this](const QString& text) {
    BehaviourSetForm().Rename(ToCp1252(text));
    if (QListWidgetItem* item = lbBSList->currentItem()) item->setText(text);
  });
}

// A set of -2 only redraws from the form's present state, as needed after a click. Any other value
// first reads the "Modify BehaviourSet" mark and refills the set list, which would undo the
// click's selection if done there.
void TBehSetC::Open(int set) {
  auto& e = BehaviourSetForm();
  if (set != -2) {
    e.modifyChecked = Forms().HauptFormular && Forms().HauptFormular->Item("Modify BehaviourSet") &&
                      Forms().HauptFormular->Item("Modify BehaviourSet")->isChecked();
    e.FillSetList(set);
  }
  lbBSList->clear();
  for (const auto& item : e.items) lbBSList->addItem(FromCp1252(item.text));
  lbBSList->setCurrentRow(e.selectedItem);
  ShowControls();
}

void TBehSetC::ShowControls() {
  auto& e = BehaviourSetForm();
  edName->setText(FromCp1252(e.name));
  for (size_t i = 0; i < scn::kBehControls.size(); ++i) {
    const scn::BehControl& c = scn::kBehControls[i];
    QComboBox* box = controls[i];
    box->clear();
    // A box takes its entries from its situation and the last of its values, while its place in
    // the grid comes from the first. Entries must be in place before the selection is set.
    for (const auto& o : e.options[size_t(c.situation)][size_t(c.values.back())]) box->addItem(FromCp1252(o.name));
    box->setCurrentIndex(e.selected[i]);
    box->setEnabled(e.controlsEnabled);
  }
  edName->setEnabled(e.controlsEnabled);
}

void TBehSetC::ReadControls() {
  auto& e = BehaviourSetForm();
  for (size_t i = 0; i < controls.size(); ++i) e.selected[i] = controls[i]->currentIndex();
}

// ---------------------------------------------------------------- wiring

void InstallListForms() {
  land::g_testRunHooks.showDialog = [](land::TestRunPlan& plan) { return ShowStartQX(plan); };
}

// Reads the boxes one last time so that the form's Leave works with the final choices, even if no
// list item was clicked after them.
void TBehSetC::Leave() {
  ReadControls();
  BehaviourSetForm().Leave();
}

namespace {

// A window owned by the main window (freed with it), made on first use.
template <class W>
W* OwnedWindow(QPointer<W>& slot) {
  // The QPointer turns null by itself when the window is destroyed, so the next call builds a new
  // one instead of using a dead pointer.
  if (!slot) {
    slot = new W;
    if (Forms().HauptFormular) {
      slot->setParent(Forms().HauptFormular);
      // setParent turns the widget into a child area of the main window; this flag makes it a
      // separate window again while the parent still owns it.
      slot->setWindowFlags(Qt::Window);
    }
  }
  return slot;
}

QPointer<TForm3> g_strikes;
QPointer<TMissGoalForm> g_goals;

}  // namespace

void ShowArtAirForm() {
  TForm3* form = OwnedWindow(g_strikes);
  // The window survives being closed, so it is refilled before each showing to pick up changes
  // made to the document in between.
  form->Refresh();
  form->show();
  form->raise();
}

void ShowMissionGoals() {
  TMissGoalForm* form = OwnedWindow(g_goals);
  form->RefreshGoalLists();
  form->show();
  form->raise();
}

// Marks the scenario as changed on opening, whatever the user does next. Leave runs after every
// way of closing, so the last choices are handed over even without accept. The result is 1 in each
// case.
int ShowBehaviourSetEditor(int set) {
  scn::ScenarioDocument.ScenarioChanged = true;
  TBehSetC dialog;
  dialog.Open(set);
  dialog.exec();
  dialog.Leave();
  return 1;
}
