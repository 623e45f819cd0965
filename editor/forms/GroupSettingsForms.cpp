// The combat-group and strongpoint settings dialogs.
#include "GroupSettingsForms.h"

#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "EditorForms.h"
#include "editor/document/DocumentEdit.h"
#include "editor/document/GroupSettings.h"

namespace {
// The parent owns the box and deletes it, so the form fields that receive the pointer must not
// free it.
QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  return c;
}
}  // namespace

// Apart from the formation entries, the controls start empty and are filled by EditGroup. Since
// done() writes whatever they hold into group_, showing this dialog without EditGroup would store
// stale or blank values.
TComSetForm::TComSetForm() {
  setObjectName("ComSetForm");
  setWindowTitle("CG Settings");
  auto* nameBox = new QGroupBox("CG Name", this);
  edCGName = new QLineEdit(nameBox);
  edCGName->setObjectName("edCGName");
  (new QVBoxLayout(nameBox))->addWidget(edCGName);
  auto* variations = new QGroupBox("Variations", this);
  CheckBox1 = Check(variations, "CheckBox1", "Variation A");
  CheckBox2 = Check(variations, "CheckBox2", "Variation B");
  CheckBox3 = Check(variations, "CheckBox3", "Variation C");
  cbPlayerPlatoon = Check(variations, "cbPlayerPlatoon", "PlayerPlatoon");
  auto* vl = new QVBoxLayout(variations);
  for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3, cbPlayerPlatoon}) vl->addWidget(c);
  auto* misc = new QGroupBox("Misc", this);
  cbReinforcement = Check(misc, "cbReinforcement", "Reinforcement");
  cbLoadedInfantry = Check(misc, "cbLoadedInfantry", "Loaded Infantry");
  cbMultiPlayer = Check(misc, "cbMultiPlayer", "MultiPlayer");
  auto* ml = new QVBoxLayout(misc);
  for (QCheckBox* c : {cbReinforcement, cbLoadedInfantry, cbMultiPlayer}) ml->addWidget(c);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  // The list position is the stored value: EditGroup passes Formation as the index and Store reads
  // the index back. Reordering these items would change the meaning of saved formations.
  for (const char* item : scn::FormationItems) ComboBox1->addItem(FromCp1252(item));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  btOK = new QPushButton("OK", this);
  btOK->setObjectName("btOK");
  btOK->setDefault(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(nameBox, 0, 0, 1, 2);
  grid->addWidget(variations, 1, 0);
  grid->addWidget(misc, 1, 1);
  grid->addWidget(new QLabel("Formation:", this), 2, 0);
  grid->addWidget(ComboBox1, 2, 1);
  grid->addWidget(new QLabel("Score:", this), 3, 0);
  grid->addWidget(Edit1, 3, 1);
  grid->addWidget(btOK, 4, 1);
  connect(btOK, &QPushButton::clicked, this, [this] {
    scn::ScenarioDocument.ScenarioChanged = true;
    done(1);
  });
}

// group_ is set first because done() stores into it while exec() is still running. All controls
// are reloaded on each call, so the reused dialog shows nothing left over from the previous group.
int TComSetForm::EditGroup(int group) {
  group_ = group;
  scn::ComSetValues v = scn::ComSetFor(group);
  edCGName->setText(FromCp1252(v.Name));
  CheckBox1->setChecked(v.Variation[0]);
  CheckBox2->setChecked(v.Variation[1]);
  CheckBox3->setChecked(v.Variation[2]);
  cbPlayerPlatoon->setChecked(v.PlayerPlatoon);
  cbReinforcement->setChecked(v.Reinforcement);
  cbLoadedInfantry->setChecked(v.LoadedInfantry);
  cbMultiPlayer->setChecked(v.MultiPlayer);
  ComboBox1->setCurrentIndex(v.Formation);
  Edit1->setText(QString::fromStdString(v.Score));
  return exec();
}

// Gathers the controls into a fresh value set and lets StoreComSet accept or refuse it. Observers
// are told only after a successful store, and false tells done() to keep the dialog open.
bool TComSetForm::Store() {
  scn::ComSetValues v;
  v.Name = ToCp1252(edCGName->text());
  v.Variation = {CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked()};
  v.PlayerPlatoon = cbPlayerPlatoon->isChecked();
  v.Reinforcement = cbReinforcement->isChecked();
  v.LoadedInfantry = cbLoadedInfantry->isChecked();
  v.MultiPlayer = cbMultiPlayer->isChecked();
  v.Formation = ComboBox1->currentIndex();
  v.Score = ToCp1252(Edit1->text());
  if (!scn::StoreComSet(group_, v)) return false;
  scn::NotifyDocument(scn::DocumentEvent::GroupsChanged);
  return true;
}

// QDialog's accept and reject both end here, so Escape, which gives result 0, stores just as OK
// does with 1. Returning before QDialog::done leaves the loop in exec() running.
void TComSetForm::done(int result) {
  // A bad score keeps the dialog open so that it can be corrected.
  if (!Store()) return;
  QDialog::done(result);
}

TSPointSetForm::TSPointSetForm() {
  setObjectName("SPointSetForm");
  setWindowTitle("Strongpoint Settings");
  cbTank = Check(this, "cbTank", "Tank");
  cbSoft = Check(this, "cbSoft", "Soft");
  cbGun = Check(this, "cbGun", "Gun");
  btOK = new QPushButton("OK", this);
  btOK->setObjectName("btOK");
  btDelete = new QPushButton("Delete", this);
  btDelete->setObjectName("btDelete");
  auto* grid = new QGridLayout(this);
  grid->addWidget(cbTank, 0, 0);
  grid->addWidget(cbSoft, 1, 0);
  grid->addWidget(cbGun, 2, 0);
  grid->addWidget(btOK, 3, 0);
  grid->addWidget(btDelete, 3, 1);
  connect(btOK, &QPushButton::clicked, this, [this] {
    scn::ScenarioDocument.ScenarioChanged = true;
    done(1);
  });
  connect(btDelete, &QPushButton::clicked, this, [this] {
    scn::ScenarioDocument.ScenarioChanged = true;
    // 8 is the code by which EditStrongpoint recognises a delete. The deletion waits until exec()
    // has returned, because done() still writes the type of the strongpoint at Index.
    done(8);
  });
}

void TSPointSetForm::done(int result) {
  scn::StoreStrongpointType(Index, cbTank->isChecked(), cbSoft->isChecked(), cbGun->isChecked());
  scn::NotifyDocument(scn::DocumentEvent::MapChanged);
  QDialog::done(result);
}

// Returns 2 without showing anything if the form is missing or the index lies outside the
// PreDefPos array. The dialog itself ends with 1, 8 or 0, so 2 stays distinct.
int EditStrongpoint(int index) {
  TSPointSetForm* form = Forms().SPointSetForm;
  if (!form || index < 0 || index >= scn::MaxPreDefPos) return 2;
  form->Index = index;
  int type = scn::ScenarioDocument.PreDefPos[static_cast<size_t>(index)].Type;
  // Type is a set of bits, so several boxes can be ticked at once; a type with spTank and spGun
  // set ticks the first and third.
  form->cbTank->setChecked(type & scn::spTank);
  form->cbSoft->setChecked(type & scn::spSoft);
  form->cbGun->setChecked(type & scn::spGun);
  QPoint p = QCursor::pos();
  QSize s = form->sizeHint();
  // Centres the dialog on the mouse pointer but keeps its corner from going negative. With the
  // pointer at x 30 and a width of 200, 30 - 100 gives -70, which becomes 0.
  form->move(std::max(0, p.x() - s.width() / 2), std::max(0, p.y() - s.height() / 2));
  int result = form->exec();
  if (result == 8) {
    scn::DeleteStrongpoint(index);
    // done() announced its change before the deletion, so the map needs this second event to learn
    // that the strongpoint is gone.
    scn::NotifyDocument(scn::DocumentEvent::MapChanged);
  }
  form->Index = -1;
  return result;
}
