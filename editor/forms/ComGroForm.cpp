// The combat-groups window.
#include "ComGroForm.h"

#include <QContextMenuEvent>
#include <QVBoxLayout>

#include "EditorForms.h"
#include "GroupSettingsForms.h"
#include "MapForm.h"
#include "ScriptForms.h"
#include "SelUnitForm.h"
#include "ToolForm.h"
#include "editor/document/CombatGroups.h"
#include "editor/document/DocumentEdit.h"
#include "editor/document/UnitTypes.h"
#include "platform/Platform.h"

namespace {
// Shows the document's combat groups as a tree and turns clicks and pop-up choices into edits on
// them. Widget items and document nodes are matched purely by position, through NodeOf and ItemOf,
// so the widget has to be refilled whenever the document's tree changes. PopupFor builds the menu
// for a node's level, and Command acts on the caption that was chosen. The selected node lives in
// the shared scn::CombatGroupTreeSelection(): SelectionChanged writes it and ShowTree reads it
// back after a refill.
constexpr std::array<const char*, 3> kRoots = {"german", "american", "british"};

// Either kIdYes or kIdOk counts as consent, whichever of the two the installed box handler
// returns; any other answer declines.
bool Confirmed(const char* text) {
  int answer = plat::messageBox(text, "Confirm", plat::BoxButtons::YesNo);
  return answer == plat::kIdYes || answer == plat::kIdOk;
}

// The notification also reaches this window's own observer, so ShowTree runs from here as well.
void Modified() {
  scn::ScenarioDocument.ScenarioChanged = true;
  scn::NotifyDocument(scn::DocumentEvent::GroupsChanged);
}
}  // namespace

TComGroForm::TComGroForm() {
  setObjectName("ComGroForm");
  setWindowTitle("Combat Groups");
  TreeView1 = new QTreeWidget(this);
  TreeView1->setObjectName("TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setIndentation(19);
  TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(TreeView1);
  PopupMenu1 = new QMenu(this);
  setGeometry(800, 80, 200, 420);
  ShowTree();
  connect(TreeView1, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    QTreeWidgetItem* item = TreeView1->itemAt(p);
    if (!item) return;
    // Making the item current first lets SelectionChanged publish it as the shared selection
    // before the command runs. exec() returns null when the menu is dismissed.
    TreeView1->setCurrentItem(item);
    scn::TreeSelection node = NodeOf(item);
    QAction* chosen = PopupFor(node)->exec(TreeView1->viewport()->mapToGlobal(p));
    if (chosen) Command(chosen->text(), node);
  });
  connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
  connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { TreeView1Click(item); });
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    scn::TreeSelection node = NodeOf(item);
    // Only units, at level 2, open the dialog, and not while NewUnit is set.
    if (node.Level() != 2 || scn::CurrentUnitEdit().NewUnit) return;
    int position = scn::PrepareModifyUnit(node);
    if (position < 0 || !Forms().SelUnitForm) return;
    Forms().SelUnitForm->CreateComboBoxList(scn::ScenarioDocument.Units[static_cast<size_t>(scn::UnitSlotAt(node))].Nationality, position);
    Forms().SelUnitForm->ButtonOK->setText("Modify");
    Forms().SelUnitForm->exec();
    ShowTree();
  });
  observer_ = scn::AddDocumentObserver([this](scn::DocumentEvent e) {
    if (e == scn::DocumentEvent::GroupsChanged) ShowTree();
  });
}

// The observer captures this window, so a GroupsChanged event after destruction would call into a
// dead object if it stayed registered.
TComGroForm::~TComGroForm() { scn::RemoveDocumentObserver(observer_); }

void TComGroForm::ShowTree() {
  const auto& tree = scn::ScenarioDocument.Tree;
  // Clearing and refilling change the current item. Without the blocker SelectionChanged would
  // overwrite the shared selection that the last line of this method restores. Restoring it
  // therefore doesn't run SelectionChanged either.
  QSignalBlocker block(TreeView1);
  TreeView1->clear();
  for (int r = 0; r < scn::CombatGroupTree::RootCount; ++r) {
    // The index into kRoots is also the nationality number given to GetNationalityNode, so the
    // order of the names matters.
    auto* root = new QTreeWidgetItem(TreeView1, {kRoots[static_cast<size_t>(r)]});
    const auto& groups = tree.GetNationalityNode(r).Groups;
    for (const auto& g : groups) {
      auto* gi = new QTreeWidgetItem(root, {FromCp1252(g.Text)});
      gi->setData(0, Qt::UserRole, g.Slot);
      for (const auto& u : g.Units) {
        auto* ui = new QTreeWidgetItem(gi, {FromCp1252(u.Text)});
        ui->setData(0, Qt::UserRole, u.Slot);
      }
      gi->setExpanded(g.Expanded);
    }
    root->setExpanded(true);
  }
  if (QTreeWidgetItem* item = ItemOf(scn::CombatGroupTreeSelection())) TreeView1->setCurrentItem(item);
}

// Climbs from the item to its root and puts each index at the front, so the path reads root,
// group, unit. The second unit of the first german group gives 0, 0, 1, and a root item leaves
// Group and Unit at -1. These are positions in the tree, not slots in the document's arrays;
// GroupSlotAt and UnitSlotAt make that step.
scn::TreeSelection TComGroForm::NodeOf(QTreeWidgetItem* item) const {
  scn::TreeSelection s;
  if (!item) return s;
  std::vector<int> path;
  for (QTreeWidgetItem* i = item; i; i = i->parent())
    path.insert(path.begin(), i->parent() ? i->parent()->indexOfChild(i) : TreeView1->indexOfTopLevelItem(i));
  s.Root = path.size() > 0 ? path[0] : -1;
  s.Group = path.size() > 1 ? path[1] : -1;
  s.Unit = path.size() > 2 ? path[2] : -1;
  return s;
}

// The reverse of NodeOf. It gives null when an index lies past the existing children, as can
// happen when the remembered node has just been removed.
QTreeWidgetItem* TComGroForm::ItemOf(const scn::TreeSelection& node) const {
  if (node.Root < 0 || node.Root >= TreeView1->topLevelItemCount()) return nullptr;
  QTreeWidgetItem* item = TreeView1->topLevelItem(node.Root);
  if (node.Group >= 0) item = node.Group < item->childCount() ? item->child(node.Group) : nullptr;
  if (item && node.Unit >= 0) item = node.Unit < item->childCount() ? item->child(node.Unit) : nullptr;
  return item;
}

// The captions double as command names: Command compares them literally, so a caption changed here
// must change there too. The same menu object is refilled on each call, which discards the actions
// of the previous one.
QMenu* TComGroForm::PopupFor(const scn::TreeSelection& node) {
  PopupMenu1->clear();
  auto& doc = scn::ScenarioDocument;
  switch (node.Level()) {
    case 0: PopupMenu1->addAction("New combat group"); break;
    case 1: {
      int g = scn::GroupSlotAt(node);
      PopupMenu1->addAction("Remove combat Group");
      QAction* centre = PopupMenu1->addAction("Center Map");
      // A PositionX of 0 stands for a group not yet on the map, which leaves nothing to centre on.
      // The range test comes first because the slot indexes the array.
      centre->setEnabled(g >= 0 && g < scn::MaxCombatGroups && doc.CombatGroups[static_cast<size_t>(g)].PositionX != 0);
      for (const char* c : {"Add unit to combat group", "Copy Group", "RemoveNode", "Combat group Settings"})
        PopupMenu1->addAction(c);
      break;
    }
    case 2: {
      int u = scn::UnitSlotAt(node);
      PopupMenu1->addAction("Leader");
      QAction* centre = PopupMenu1->addAction("Center map");
      centre->setEnabled(u >= 0 && u < scn::MaxSceneUnits && doc.Units[static_cast<size_t>(u)].PositionX != 0);
      for (const char* c : {"RemoveNode", "Remove unit", "Copy Unit"}) PopupMenu1->addAction(c);
      break;
    }
    default: break;
  }
  return PopupMenu1;
}

// ShowTree only copies the document's tree, so that tree has to be rebuilt first or the widget
// would show the old state.
void TComGroForm::Rebuild() {
  scn::RebuildTreeView();
  ShowTree();
}

void TComGroForm::Command(const QString& caption, const scn::TreeSelection& node) {
  auto& doc = scn::ScenarioDocument;
  TMapForm* map = Forms().MapForm;
  if (caption == "New combat group") {
    doc.ScenarioChanged = true;
    if (map) map->ChangeMapMode(0);
    int g = scn::NewCombatGroup(node.Root);
    // A negative index means no group was made, so there is nothing to edit or redraw.
    if (g < 0) return;
    if (Forms().ComSetForm) Forms().ComSetForm->EditGroup(g);
    Rebuild();
  } else if (caption == "Add unit to combat group") {
    if (Forms().SelUnitForm && Forms().SelUnitForm->isVisible()) return;
    doc.ScenarioChanged = true;
    int s = scn::AddUnitToGroup(node);
    if (s < 0 || !Forms().SelUnitForm) return;
    // This refill shows the result of AddUnitToGroup while the dialog is open; the one after
    // exec() picks up whatever the dialog changed.
    ShowTree();
    Forms().SelUnitForm->CreateComboBoxList(node.Root, doc.Units[static_cast<size_t>(s)].ComboIndex);
    Forms().SelUnitForm->ButtonOK->setText("Create");
    Forms().SelUnitForm->exec();
    ShowTree();
  } else if (caption == "Remove unit") {
    // The order of the tests matters: the document is touched only after consent, and marked as
    // changed only if the removal succeeded.
    if (!Confirmed("Remove Unit") || !scn::RemoveUnit(node)) return;
    Modified();
    Rebuild();
  } else if (caption == "Remove combat Group") {
    if (!Confirmed("Remove CG") || !scn::RemoveCombatGroup(node)) return;
    Modified();
    Rebuild();
  } else if (caption == "Leader") {
    if (!scn::MakeLeader(node)) return;
    Rebuild();
    doc.ScenarioChanged = true;
  } else if (caption == "Copy Unit") {
    if (scn::CopyUnit(node) < 0) return;
    Rebuild();
    doc.ScenarioChanged = true;
  } else if (caption == "Copy Group") {
    doc.ScenarioChanged = true;
    if (scn::CopyGroup(node) < 0) return;
    Rebuild();
  } else if (caption == "RemoveNode") {
    // Despite the caption this calls RemoveLookAt, not RemoveUnit or RemoveCombatGroup, and asks
    // for no confirmation. The tree is redrawn through the notification in Modified().
    if (!scn::RemoveLookAt(node)) return;
    Modified();
    if (map) map->anzeige(0);
  } else if (caption == "Combat group Settings") {
    if (map) map->ChangeMapMode(0);
    int g = scn::GroupSlotAt(node);
    if (g < 0 || !Forms().ComSetForm) return;
    Forms().ComSetForm->EditGroup(g);
    Rebuild();
  } else if (caption == "Center Map" || caption == "Center map") {
    int x = 0, y = 0;
    if (node.Level() == 1) {
      int g = scn::GroupSlotAt(node);
      if (g < 0 || g >= scn::MaxCombatGroups) return;
      x = doc.CombatGroups[static_cast<size_t>(g)].PositionX;
      y = doc.CombatGroups[static_cast<size_t>(g)].PositionY;
    } else {
      int u = scn::UnitSlotAt(node);
      if (u < 0 || u >= scn::MaxSceneUnits) return;
      x = doc.Units[static_cast<size_t>(u)].PositionX;
      y = doc.Units[static_cast<size_t>(u)].PositionY;
    }
    if (!map) return;
    // Map positions are divided by 16 to get scroll units, so x = 800 becomes 50. The map then
    // passes through each step in turn, starting from the current scroll values.
    for (const auto& step : scn::ScrollMapToSteps(map->ScrollBarX->value(), map->ScrollBarY->value(), x / 16, y / 16))
      map->SetScrollPositions(step.X, step.Y);
  }
}

void TComGroForm::TreeView1Click(QTreeWidgetItem* item) {
  auto& doc = scn::ScenarioDocument;
  scn::TreeSelection node = NodeOf(item);
  if (node.Level() < 1) return;
  int g = scn::GroupSlotAt(node);
  if (g < 0 || g >= scn::MaxCombatGroups) return;
  const scn::TScnCombatGroup& group = doc.CombatGroups[static_cast<size_t>(g)];
  TMapForm* map = Forms().MapForm;
  TToolForm* tools = Forms().ToolForm;
  // For an unplaced group, a click on the group itself presses btPlaceCG. The current item changes
  // before the click signal arrives, so SelectionChanged has already decided whether that button
  // is enabled.
  if (group.PositionX == 0) {
    if (node.Level() == 1 && item->childCount() > 0 && tools && tools->btPlaceCG->isEnabled()) tools->btPlaceCG->click();
    return;
  }
  if (!map) return;
  // With GroupUnitSwitch on, a clicked unit flashes alone; otherwise the whole group flashes, its
  // own sprite included.
  bool unitsOnly = node.Level() == 2 && map->Display().GroupUnitSwitch;
  auto mark = [&](int sprite) {
    if (sprite >= 0 && sprite < scn::MaxMapSprites) doc.MapSprites[static_cast<size_t>(sprite)].Selected = 1;
  };
  // Each pass draws once with the marks set and once with them cleared, which gives two blinks.
  // Clearing covers the whole of MapSprites, so marks set before the click are gone afterwards
  // too.
  for (int flash = 0; flash < 2; ++flash) {
    if (unitsOnly) {
      int u = scn::UnitSlotAt(node);
      if (u >= 0 && u < scn::MaxSceneUnits) mark(doc.Units[static_cast<size_t>(u)].SpriteIndex);
    } else {
      mark(group.SpriteIndex);
      for (const auto& u : doc.Tree.GetNationalityNode(node.Root).Groups[static_cast<size_t>(node.Group)].Units)
        if (u.Slot >= 0 && u.Slot < scn::MaxSceneUnits) mark(doc.Units[static_cast<size_t>(u.Slot)].SpriteIndex);
    }
    map->anzeige(0);
    for (auto& s : doc.MapSprites) s.Selected = 0;
    map->anzeige(0);
  }
}

void TComGroForm::SelectionChanged() {
  scn::TreeSelection node = NodeOf(TreeView1->currentItem());
  // Stored before the early return below, so the shared selection also follows onto a nationality
  // root.
  scn::CombatGroupTreeSelection() = node;
  TToolForm* tools = Forms().ToolForm;
  // Off by default, and switched on again below only for a group that has units and stands at 0,
  // 0.
  if (tools) tools->btPlaceCG->setEnabled(false);
  int g = scn::GroupSlotAt(node);
  if (g < 0 || g >= scn::MaxCombatGroups) return;
  if (Forms().ScriptList) Forms().ScriptList->RebuildList(g, g);
  const auto& rec = scn::ScenarioDocument.CombatGroups[static_cast<size_t>(g)];
  if (node.Level() == 1 && tools && rec.PositionX == 0 && rec.PositionY == 0 &&
      TreeView1->currentItem()->childCount() > 0)
    tools->btPlaceCG->setEnabled(true);
}
