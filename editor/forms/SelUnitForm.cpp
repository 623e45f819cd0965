// The unit-type selection dialog.
#include "SelUnitForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>

#include "EditorForms.h"
#include "ai/SarvathAI.h"
#include "editor/document/UnitTypes.h"

namespace {
// Size of the formation table LoadFormationPos fills: 9 times 16 floats, 144 in all.
constexpr int kFormations = 9, kFormationFloats = 16;
}

// Hands the library's table pointers and counts to the document core, which builds the type
// catalogue from them and returns the total passed on here. The CSV tables must stay loaded for
// the whole build, so InitCSV comes first and ShutDownCSV runs only after BuildUnitCatalogue has
// returned.
int BuildUnitCatalogueFromAI() {
  InitCSV();
  scn::UnitTableSource source;
  for (int n = 0; n < 2; ++n) {
    source.Units[n] = _UnitCSV[n];
    // A null table gets a count of 0 whatever its counter holds, so a loop over the count never
    // touches a missing table.
    source.UnitCount[n] = _UnitCSV[n] ? _UnitCSVCnt[n] : 0;
    source.Guns[n] = _GunCSV[n];
    source.GunCount[n] = _GunCSV[n] ? _GunCSVCnt[n] : 0;
  }
  source.GetUnitOptions = [](TStringToIndexEntry* buffer) { return GetUnitOptions(buffer); };
  source.LoadFormationPos = [](float* table) {
    // The callback receives a bare float pointer without a size, so this check stops the build if
    // one of the constants is changed alone.
    static_assert(kFormations * kFormationFloats == 144);
    LoadFormationPos("Formation.ini", table);
  };
  int total = scn::BuildUnitCatalogue(source);
  ShutDownCSV();
  return total;
}

// Creates and connects the widgets first, then builds the catalogue, then fills the list for
// nation 0. That order is needed: CreateComboBoxList reads the catalogue and writes to the
// sliders, labels and ButtonOK.
TSelUnitForm::TSelUnitForm() {
  setObjectName("SelUnitForm");
  setWindowTitle("Select Unit");
  setWindowFlags(Qt::Tool);
  auto* layout = new QGridLayout(this);
  auto* unit = new QGroupBox("Unit");
  auto* u = new QGridLayout(unit);
  ComboBox1 = new QComboBox;
  ComboBox1->setObjectName("ComboBox1");
  cbExperience = new QComboBox;
  cbExperience->setObjectName("cbExperience");
  cbExperience->addItems({"green", "average", "experienced", "advanced", "veteran", "ace"});
  Score = new QLineEdit;
  Score->setObjectName("Score");
  AvailDate = new QLabel;
  AvailDate->setObjectName("AvailDate");
  ScenDate = new QLabel;
  ScenDate->setObjectName("ScenDate");
  u->addWidget(ComboBox1, 0, 0, 1, 2);
  u->addWidget(cbExperience, 1, 0);
  u->addWidget(Score, 1, 1);
  u->addWidget(AvailDate, 2, 0);
  u->addWidget(ScenDate, 2, 1);
  layout->addWidget(unit, 0, 0, 1, 2);

  auto* guns = new QGroupBox("Guns");
  auto* g = new QGridLayout(guns);
  const char* captions[5] = {"Main Gun:", "Bow MG:", "Turret MG:", "AA MG:", "SmokeM:"};
  const char* names[5] = {"lbMainGun", "lbBowMG", "lbTurretMG", "lbAAMG", "lbSmokeM"};
  for (int i = 0; i < 5; ++i) {
    GunLabels[static_cast<size_t>(i)] = new QLabel;
    GunLabels[static_cast<size_t>(i)]->setObjectName(names[i]);
    g->addWidget(new QLabel(captions[i]), i, 0);
    g->addWidget(GunLabels[static_cast<size_t>(i)], i, 1);
  }
  layout->addWidget(guns, 1, 0, 1, 2);

  auto* options = new QGroupBox("Options");
  auto* o = new QGridLayout(options);
  for (int i = 0; i < 8; ++i) {
    Options[static_cast<size_t>(i)] = new QCheckBox;
    Options[static_cast<size_t>(i)]->setObjectName(QString("CheckBox%1").arg(i + 1));
    // Two boxes per row: i = 5 lands in row 2, column 1. The eight boxes fill rows 0 to 3, which
    // is why the sliders start at row 4.
    o->addWidget(Options[static_cast<size_t>(i)], i / 2, i % 2);
  }
  // Takes the members by reference to pointer, so the new widgets end up in sbFuel, Fuel, sbAmmo
  // and Ammo.
  auto slider = [&](QSlider*& s, QLabel*& label, const char* name, const char* text, int row) {
    s = new QSlider(Qt::Horizontal);
    s->setObjectName(name);
    s->setRange(0, 100);
    s->setTickInterval(10);
    s->setTickPosition(QSlider::TicksBelow);
    label = new QLabel;
    label->setObjectName(text);
    o->addWidget(label, row, 0);
    o->addWidget(s, row, 1);
    // Captures the label pointer by value because the connection outlives this constructor; the
    // label must therefore be created before this line. A value of 40 shows as "Fuel (40%)".
    connect(s, &QSlider::valueChanged, this, [label, text](int v) {
      label->setText(QString("%1 (%2%)").arg(text).arg(v));
    });
  };
  slider(sbFuel, Fuel, "sbFuel", "Fuel", 4);
  slider(sbAmmo, Ammo, "sbAmmo", "Ammo", 5);
  layout->addWidget(options, 2, 0, 1, 2);

  ButtonOK = new QPushButton("Create");
  ButtonOK->setObjectName("ButtonOK");
  ButtonCancel = new QPushButton("Cancel");
  ButtonCancel->setObjectName("ButtonCancel");
  layout->addWidget(ButtonOK, 3, 0);
  layout->addWidget(ButtonCancel, 3, 1);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
  // A combo box without a current item reports -1, which has no type to show.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int position) {
    if (position >= 0) ShowUnitData(position);
  });

  BuildUnitCatalogueFromAI();
  CreateComboBoxList(0, 0);
  adjustSize();
  QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
  move(screen.width() / 2 - width() / 2, screen.height() / 2 - height() / 2);
}

void TSelUnitForm::CreateComboBoxList(int nation, int position) {
  // Blocks the combo box until the function returns, so neither clearing, filling nor setting the
  // index runs the handler that calls ShowUnitData on a half-filled list.
  const QSignalBlocker block(ComboBox1);
  ComboBox1->clear();
  for (const std::string& item : scn::CreateComboBoxList(nation)) ComboBox1->addItem(FromCp1252(item));
  // No type to choose: nothing to create or modify.
  ButtonOK->setEnabled(ComboBox1->count() > 0);
  // A position outside the new list falls back to the first entry, for example 12 in a list of 5.
  if (position < 0 || position >= ComboBox1->count()) position = 0;
  int type = scn::ScenarioDocument.UnitTypeList.ComboToType[static_cast<size_t>(position)];
  // A negative entry means that no type belongs to this position; the sliders then keep their
  // values.
  if (type >= 0) {
    const scn::TUnits& t = scn::ScenarioDocument.UnitTypeList.Types[static_cast<size_t>(type)];
    sbFuel->setValue(t.FuelLevel);
    sbAmmo->setValue(t.AmmoLevel);
    // Written directly because a slider sends valueChanged only on a real change: a new slider at
    // 0 that is set to 0 would leave its label empty.
    Fuel->setText(QString("Fuel (%1%)").arg(t.FuelLevel));
    Ammo->setText(QString("Ammo (%1%)").arg(t.AmmoLevel));
  }
  ComboBox1->setCurrentIndex(ComboBox1->count() ? position : -1);
  // Called by hand, since the blocked combo box does not report its new index.
  ShowUnitData(position);
}

// Looks up the type behind a list position and lets the core turn it into display values for the
// scenario date. The fuel and ammo sliders are left alone; CreateComboBoxList sets those.
void TSelUnitForm::ShowUnitData(int position) {
  if (position < 0 || position >= scn::MAXUNIT) return;
  int type = scn::ScenarioDocument.UnitTypeList.ComboToType[static_cast<size_t>(position)];
  if (type < 0) return;
  const scn::TUnits& t = scn::ScenarioDocument.UnitTypeList.Types[static_cast<size_t>(type)];
  scn::UnitTypeView v = scn::ShowUnitData(t, scn::ScenarioDocument.Settings.Date);
  for (size_t i = 0; i < 8; ++i) {
    Options[i]->setText(FromCp1252(v.ModCaption[i]));
    Options[i]->setEnabled(v.ModEnabled[i]);
    Options[i]->setChecked(v.ModChecked[i]);
  }
  cbExperience->setCurrentIndex(v.Experience);
  Score->setText(FromCp1252(v.Score));
  AvailDate->setText(FromCp1252(v.AvailDate));
  QPalette palette = AvailDate->palette();
  // The normal colour is set again as well; otherwise the red of an earlier type would stay on the
  // label.
  palette.setColor(QPalette::WindowText, v.AvailRed ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
  AvailDate->setPalette(palette);
  for (size_t i = 0; i < 5; ++i) GunLabels[i]->setText(FromCp1252(v.Guns[i]));
  ScenDate->setText(FromCp1252(v.ScenDate));
}

// Gathers the window's state into a UnitChoice and leaves checking and applying it to the document
// core. The dialog closes with result 1 only when the core reports Done.
void TSelUnitForm::ButtonOKClick() {
  scn::UnitChoice choice;
  choice.Position = ComboBox1->currentIndex();
  choice.Experience = cbExperience->currentIndex();
  choice.Score = ToCp1252(Score->text());
  for (size_t i = 0; i < 8; ++i) choice.ModChecked[i] = Options[i]->isChecked();
  choice.Fuel = sbFuel->value();
  choice.Ammo = sbAmmo->value();
  // A score that is no whole number keeps the dialog open.
  if (scn::ApplyUnitChoice(choice) != scn::UnitOkResult::Done) return;
  hide();
  done(1);
}

// Tells the core that the choice was dropped before the modal loop ends. Result 2 keeps this
// button apart from the 1 of ButtonOK and from Qt's own 0 for a rejected dialog.
void TSelUnitForm::ButtonCancelClick() {
  hide();
  scn::CancelUnitChoice();
  done(2);
}
