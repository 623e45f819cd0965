// The combat-groups window: a tree of nationalities, their groups and the
// groups' units, with the pop-up commands that create, copy and remove them.
#pragma once

#include <QMenu>
#include <QTreeWidget>
#include <QWidget>

#include "editor/document/MapEditing.h"

class TComGroForm : public QWidget {
 public:
  TComGroForm();
  ~TComGroForm() override;
  // Refills the tree from the document's tree.
  void ShowTree();
  // The node of an item, and the item of a node.
  scn::TreeSelection NodeOf(QTreeWidgetItem* item) const;
  QTreeWidgetItem* ItemOf(const scn::TreeSelection& node) const;
  // Fills the pop-up menu for the node and returns it.
  QMenu* PopupFor(const scn::TreeSelection& node);
  void Command(const QString& caption, const scn::TreeSelection& node);
  // A click on a group or unit: places an unplaced group, flashes a placed one.
  void TreeView1Click(QTreeWidgetItem* item);

  QTreeWidget* TreeView1;
  QMenu* PopupMenu1;

 private:
  void SelectionChanged();
  void Rebuild();
  int observer_ = 0;
};
