// The weather and border windows.
#include "SettingsForms.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "EditorForms.h"
#include "editor/document/DocumentEdit.h"
#include "editor/document/ScenarioDocument.h"

namespace {

// Returns a reference to the live settings, so an assignment through it changes the document at
// once; Changed() then only has to announce it.
scn::TGlobalSettings& Settings() { return scn::ScenarioDocument.Settings; }

// A setting changed in a window: the document holds it from now on.
void Changed() { scn::NotifyDocument(scn::DocumentEvent::SettingsChanged); }

}  // namespace

// Each row of controls is tied to one entry of Settings().Weather by its index r. The observer and
// the first ShowSettings come last, because they touch all the controls made above.
TWeatherForm::TWeatherForm() {
  setObjectName("WeatherForm");
  setWindowTitle("WeatherForm");
  auto* box = new QGroupBox("Weather", this);
  auto* grid = new QGridLayout(box);
  const char* heads[] = {"Weather Event (Parm1, Parm2)", "Start", "Stop", "Parm 1", "Parm2"};
  for (int c = 0; c < 5; ++c) grid->addWidget(new QLabel(heads[c]), 0, c);
  for (int r = 0; r < scn::WeatherRows; ++r) {
    QComboBox* events = new QComboBox;
    events->setObjectName(QString("ComboBox%1").arg(r + 1));
    for (const char* item : scn::WeatherEventItems) events->addItem(item);
    EventBoxes[static_cast<size_t>(r)] = events;
    grid->addWidget(events, r + 1, 0);
    // Connected only after the items are in: the first item added to an empty combo box becomes
    // current, and that signal would overwrite the document's row with index 0.
    connect(events, &QComboBox::currentIndexChanged, this, [this, r](int index) {
      if (showing_) return;
      auto& row = Settings().Weather[static_cast<size_t>(r)];
      row.EventIndex = index;
      // The picked index now stands for the event, so the row's stored text is dropped with it.
      row.EventText.clear();
      Changed();
    });
    for (int k = 0; k < 4; ++k) {
      auto* edit = new QLineEdit;
      // Four edits per row, numbered from 2: row 0 holds Edit2 to Edit5, and r = 1, k = 2 gives
      // Edit8.
      edit->setObjectName(QString("Edit%1").arg(2 + r * 4 + k));
      if (k < 2) edit->setMaxLength(6);
      EventEdits[static_cast<size_t>(r)][static_cast<size_t>(k)] = edit;
      grid->addWidget(edit, r + 1, k + 1);
      // textEdited reports typing only, not setText, so this handler needs no showing_ check,
      // unlike the combo boxes.
      connect(edit, &QLineEdit::textEdited, this, [r, k](const QString& text) {
        auto& row = Settings().Weather[static_cast<size_t>(r)];
        // The order must match the grid columns and the same array in ShowSettings; otherwise a
        // value would be shown in one field and saved in another.
        std::string* fields[4] = {&row.Start, &row.Stop, &row.Parm1, &row.Parm2};
        *fields[k] = ToCp1252(text);
        Changed();
      });
    }
  }
  cbClouds = new QComboBox;
  cbClouds->setObjectName("cbClouds");
  for (const char* item : scn::CloudItems) cbClouds->addItem(item);
  grid->addWidget(new QLabel("Clouds"), 7, 0);
  grid->addWidget(cbClouds, 7, 1, 1, 4);
  connect(cbClouds, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (showing_) return;
    Settings().CloudIndex = index;
    Settings().CloudText.clear();
    Changed();
  });
  // Makes one labelled edit bound to a string member of the settings. The member pointer is
  // captured by value, since the handler runs long after this constructor has returned.
  auto edit = [&](QLineEdit*& e, const char* name, const char* label, int row, std::string scn::TGlobalSettings::*field) {
    e = new QLineEdit;
    e->setObjectName(name);
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(e, row, 1);
    connect(e, &QLineEdit::textEdited, this, [field](const QString& text) {
      Settings().*field = ToCp1252(text);
      Changed();
    });
  };
  edit(edTemperature, "edTemperature", "Temperature:", 8, &scn::TGlobalSettings::Temperature);
  edit(edDefWindForce, "edDefWindForce", "Wind: Force:", 9, &scn::TGlobalSettings::DefWindForce);
  edit(edDefWindDirection, "edDefWindDirection", "Direction:", 10, &scn::TGlobalSettings::DefWindDirection);
  auto* layout = new QGridLayout(this);
  layout->addWidget(box);
  // Refreshes the window when the settings change elsewhere, for example in another window. The
  // showing_ test keeps a refresh from starting inside a running one.
  observer_ = scn::AddDocumentObserver([this](scn::DocumentEvent e) {
    if (e == scn::DocumentEvent::SettingsChanged && !showing_) ShowSettings();
  });
  ShowSettings();
}

// The observer holds this window's pointer, so it must be removed before the window is gone.
TWeatherForm::~TWeatherForm() { scn::RemoveDocumentObserver(observer_); }

void TWeatherForm::ShowSettings() {
  // Setting an index fires currentIndexChanged just as a user's choice does. Without this flag,
  // showing the settings would write them back, clear EventText and CloudText and report a change.
  showing_ = true;
  const auto& s = Settings();
  for (int r = 0; r < scn::WeatherRows; ++r) {
    const auto& row = s.Weather[static_cast<size_t>(r)];
    EventBoxes[static_cast<size_t>(r)]->setCurrentIndex(row.EventIndex);
    const std::string* fields[4] = {&row.Start, &row.Stop, &row.Parm1, &row.Parm2};
    for (int k = 0; k < 4; ++k) EventEdits[static_cast<size_t>(r)][static_cast<size_t>(k)]->setText(FromCp1252(*fields[k]));
  }
  cbClouds->setCurrentIndex(s.CloudIndex);
  edTemperature->setText(FromCp1252(s.Temperature));
  edDefWindForce->setText(FromCp1252(s.DefWindForce));
  edDefWindDirection->setText(FromCp1252(s.DefWindDirection));
  showing_ = false;
}

// Uses fixed positions instead of a layout. Box i stands for Settings().Border[i], so the order of
// the places is also the order of the stored flags: i = 2 is the middle of the right side.
TBorderForm::TBorderForm() {
  setObjectName("BorderForm");
  setWindowTitle("BorderForm");
  setFixedSize(127, 178);
  // Around a 65 x 65 frame: top middle first, then clockwise.
  const QPoint places[8] = {{54, 8}, {100, 8}, {100, 54}, {100, 100}, {54, 100}, {8, 100}, {8, 54}, {8, 8}};
  for (int i = 0; i < scn::BorderBoxes; ++i) {
    auto* b = new QCheckBox(this);
    b->setObjectName(QString("CheckBox%1").arg(i + 1));
    b->move(places[i]);
    Boxes[static_cast<size_t>(i)] = b;
    // toggled also fires when ShowSettings sets a box; showing_ keeps that from being stored and
    // announced as a change.
    connect(b, &QCheckBox::toggled, this, [this, i](bool on) {
      if (showing_) return;
      Settings().Border[static_cast<size_t>(i)] = on;
      Changed();
    });
  }
  CheckBox17 = new QCheckBox("German", this);
  CheckBox17->setObjectName("CheckBox17");
  CheckBox17->setChecked(true);
  // CheckBox17 and CheckBox18 are disabled and have no handler: their state stays as set here and
  // does not reach the document.
  CheckBox17->setEnabled(false);
  CheckBox17->move(8, 130);
  CheckBox18 = new QCheckBox("American/British", this);
  CheckBox18->setObjectName("CheckBox18");
  CheckBox18->setEnabled(false);
  CheckBox18->move(8, 152);
  observer_ = scn::AddDocumentObserver([this](scn::DocumentEvent e) {
    if (e == scn::DocumentEvent::SettingsChanged && !showing_) ShowSettings();
  });
  ShowSettings();
}

// Ends the callbacks into this window before it is destroyed.
TBorderForm::~TBorderForm() { scn::RemoveDocumentObserver(observer_); }

void TBorderForm::ShowSettings() {
  // Guards the toggled handlers while the boxes take over the document's flags.
  showing_ = true;
  for (int i = 0; i < scn::BorderBoxes; ++i) Boxes[static_cast<size_t>(i)]->setChecked(Settings().Border[static_cast<size_t>(i)]);
  showing_ = false;
}
