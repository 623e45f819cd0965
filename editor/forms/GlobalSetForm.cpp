// The global settings, the mission texts and the language chooser.
#include "GlobalSetForm.h"

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QGroupBox>
#include <QMenuBar>
#include <QVBoxLayout>
#include <sstream>

#include "EditorForms.h"
#include "PickerForm.h"
#include "editor/document/DocumentEdit.h"
#include "editor/document/ScenarioDocument.h"

namespace {
// Edits the mission's global settings, its texts for the German and Allied sides, and the language
// files. The settings window owns one text window per text index, with captions in the same order,
// and the language chooser. Document events refill the fields, while user edits go back through
// ApplyEdit or EnterMissionText; the filling_ flags keep a refill from being stored as an edit.
// Loading and saving a language both call ChooseLanguageFile with the chooser as callback, then
// use the file name kept in the document.
constexpr std::array<const char*, 6> kTextCaptions = {"Briefing Text", "Mission Goals Text", "Mission Failures Text",
                                                      "Mission Success Text", "Aid Text", "Mission Description"};

// Blank lines in the middle are kept, but a final line break adds no entry: "a", a break, "b" and
// a break give two lines, and an empty memo gives none.
std::vector<std::string> Lines(const QPlainTextEdit* memo) {
  std::vector<std::string> lines;
  std::istringstream in(ToCp1252(memo->toPlainText()));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
QString Joined(const std::vector<std::string>& lines) {
  QStringList out;
  for (const auto& l : lines) out << FromCp1252(l);
  return out.join('\n');
}
}  // namespace

// ---------------------------------------------------------------- text windows

TEditTextForm::TEditTextForm(int textIndex, const char* caption) : index_(textIndex) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QMenuBar(this);
  layout->setMenuBar(bar);
  QMenu* edit = bar->addMenu("Edit");
  // The edit commands go to Memo1 when it has the focus and to Memo2 in every other case, even
  // when neither has it.
  edit->addAction("Cut", QKeySequence("Ctrl+X"), this, [this] {
    (Memo1->hasFocus() ? Memo1 : Memo2)->cut();
  });
  edit->addAction("Copy", QKeySequence("Ctrl+C"), this, [this] {
    (Memo1->hasFocus() ? Memo1 : Memo2)->copy();
  });
  edit->addAction("Paste", QKeySequence("Ctrl+V"), this, [this] {
    (Memo1->hasFocus() ? Memo1 : Memo2)->paste();
  });
  bar->addMenu("Insert")->addAction("Object", this, [this] { Object1Click(); });
  Label1 = new QLabel("German:", this);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Label2 = new QLabel("Allied:", this);
  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName("Memo2");
  for (QWidget* w : std::initializer_list<QWidget*>{Label1, Memo1, Label2, Memo2}) layout->addWidget(w);
  // Connected to every change of the text, so the document follows each keystroke and not just the
  // closing of the window.
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Store(false); });
  connect(Memo2, &QPlainTextEdit::textChanged, this, [this] { Store(true); });
  ShowText();
}

void TEditTextForm::ShowText() {
  filling_ = true;
  const scn::TTextPair& t = scn::ScenarioDocument.Language.Texts[static_cast<size_t>(index_)];
  // setPlainText would reset the cursor and the undo history, so a memo that already matches is
  // left alone. This lets a TextsChanged event arrive during typing without disturbing the user.
  if (Memo1->toPlainText() != Joined(t.German)) Memo1->setPlainText(Joined(t.German));
  if (Memo2->toPlainText() != Joined(t.Allied)) Memo2->setPlainText(Joined(t.Allied));
  filling_ = false;
}

void TEditTextForm::Store(bool allied) {
  // ShowText sets the memos itself, which fires textChanged; without this test that would come
  // back here as user input.
  if (filling_) return;
  // A refused line puts the memo back to what the text holds.
  if (!scn::EnterMissionText(index_, allied, Lines(allied ? Memo2 : Memo1))) ShowText();
}

void TEditTextForm::Object1Click() {
  std::string text;
  if (!ShowInsertObjectDialog(text)) return;
  // The text goes to the clipboard as well, replacing what was there. Inserting it into the memo
  // fires textChanged, so it reaches the document through Store.
  QApplication::clipboard()->setText(FromCp1252(text));
  (Memo1->hasFocus() ? Memo1 : Memo2)->insertPlainText(FromCp1252(text));
}

// ---------------------------------------------------------------- chooser

TChooseLanguageForm::TChooseLanguageForm() {
  setObjectName("ChooseLanguageForm");
  setWindowTitle("Language");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("RadioGroup1", this);
  group->setObjectName("RadioGroup1");
  // The layout belongs to the group box; Choose finds it through group->layout() when it adds the
  // buttons.
  new QVBoxLayout(group);
  layout->addWidget(group);
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  layout->addWidget(Button1);
  connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
}

// Returns a position in offer.Languages, not a language number: with Languages {2, 0}, picking the
// button for language 2 gives 0. The result is -1 when the dialog closes without OK or no button
// is checked.
int TChooseLanguageForm::Choose(const scn::LanguageOffer& offer) {
  auto* group = findChild<QGroupBox*>("RadioGroup1");
  // Deleting a button also takes it out of the group's layout, so the entries of an earlier offer
  // don't pile up.
  for (QRadioButton* b : Entries) delete b;
  Entries.clear();
  for (int language : offer.Languages) {
    auto* b = new QRadioButton(scn::LanguageNames[static_cast<size_t>(language)], group);
    group->layout()->addWidget(b);
    Entries.push_back(b);
  }
  // A Chosen value outside the list leaves no button preselected.
  if (offer.Chosen >= 0 && offer.Chosen < static_cast<int>(Entries.size()))
    Entries[static_cast<size_t>(offer.Chosen)]->setChecked(true);
  if (exec() != 1) return -1;
  for (size_t i = 0; i < Entries.size(); ++i)
    if (Entries[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------- settings window

TGlobalSetForm::TGlobalSetForm() {
  setObjectName("GlobalSetForm");
  setWindowTitle("Global Settings");
  auto* form = new QFormLayout(this);
  // Takes the member by reference so that it is set along with the row in the form.
  // editingFinished comes on Enter or loss of focus and not from setText; a maxLength of 0 keeps
  // Qt's own limit.
  auto edit = [&](QLineEdit*& e, const char* name, const char* label, int maxLength = 0) {
    e = new QLineEdit(this);
    e->setObjectName(name);
    if (maxLength) e->setMaxLength(maxLength);
    form->addRow(label, e);
    connect(e, &QLineEdit::editingFinished, this, [this] { Store(); });
  };
  edit(edScenarioName, "edScenarioName", "Name:");
  edit(edVarA, "edVarA", "A (%)");
  edit(edVarB, "edVarB", "B (%)");
  edit(edVarC, "edVarC", "C (%)");
  edit(edDate, "edDate", "Date:", 10);
  edit(edTime, "edTime", "Time:", 5);
  edit(edDuration, "edDuration", "Duration:");
  edit(edFilenameBriefingMap, "edFilenameBriefingMap", "Filename BriefingMap:");
  edLanguage = new QLineEdit(this);
  edLanguage->setObjectName("edLanguage");
  edLanguage->setReadOnly(true);
  edLanguage->setEnabled(false);
  form->addRow("Language:", edLanguage);
  // textEdited reports typing but not setText, so ShowSettings can fill in the name without
  // marking the texts as modified.
  connect(edScenarioName, &QLineEdit::textEdited, this,
          [] { scn::ScenarioDocument.Language.TextsModified = true; });
  auto button = [&](QPushButton*& b, const char* name, const char* caption) {
    b = new QPushButton(caption, this);
    b->setObjectName(name);
    form->addRow(b);
  };
  button(Button1, "Button1", "Mission Description");
  button(btGoalsTxt, "btGoalsTxt", "Mission Goals Text");
  button(btBriefTxt, "btBriefTxt", "Mission Briefing Text");
  button(btAidTxt, "btAidTxt", "Mission Aid Text");
  button(btSuccessTxt, "btSuccessTxt", "Mission Success Text");
  button(btFailTxt, "btFailTxt", "Mission Failures Text");
  button(btLoadLanguage, "btLoadLanguage", "Load Language");
  button(btSaveLanguage, "btSaveLanguage", "Save Language");
  button(btEditMessages, "btEditMessages", "Edit Messages");
  // Starts disabled; the load and save handlers later set it from what ChooseLanguageFile reports.
  btLoadLanguage->setEnabled(false);
  // The array position is the text index, which the buttons below rely on to open the right
  // window. These windows have no parent, so the destructor has to delete them.
  for (int i = 0; i < scn::TextCount; ++i)
    TextForms[static_cast<size_t>(i)] = new TEditTextForm(i, kTextCaptions[static_cast<size_t>(i)]);
  std::array<std::pair<QPushButton*, int>, 6> texts = {{{Button1, scn::SCNDescription},
                                                        {btGoalsTxt, scn::GoalsText},
                                                        {btBriefTxt, scn::BriefingText},
                                                        {btAidTxt, scn::AidText},
                                                        {btSuccessTxt, scn::SuccessText},
                                                        {btFailTxt, scn::FailuresText}}};
  // The index is copied into each handler under a new name, because a structured binding can't be
  // captured by its plain name before C++20.
  for (auto [b, index] : texts)
    connect(b, &QPushButton::clicked, this, [this, form = index] { TextForms[static_cast<size_t>(form)]->show(); });
  connect(btLoadLanguage, &QPushButton::clicked, this, [this] { btLoadLanguageClick(); });
  connect(btSaveLanguage, &QPushButton::clicked, this, [this] { btSaveLanguageClick(); });
  connect(btEditMessages, &QPushButton::clicked, this, [] {
    // The message-list editor opens here.
  });
  ChooseLanguageForm = new TChooseLanguageForm;
  // Must come before ShowSettings, which copies LanguageField into edLanguage.
  scn::ScenarioDocument.Language.LanguageField = scn::LanguageNames[0];
  ShowSettings();
  observer_ = scn::AddDocumentObserver([this](scn::DocumentEvent e) {
    if (e == scn::DocumentEvent::SettingsChanged) ShowSettings();
    if (e == scn::DocumentEvent::TextsChanged)
      for (auto* t : TextForms) t->ShowText();
  });
}

TGlobalSetForm::~TGlobalSetForm() {
  // Goes first, because the observer uses the text windows that are deleted next.
  scn::RemoveDocumentObserver(observer_);
  for (auto* t : TextForms) delete t;
  delete ChooseLanguageForm;
}

void TGlobalSetForm::ShowSettings() {
  filling_ = true;
  const scn::TGlobalSettings& s = scn::ScenarioDocument.Settings;
  edScenarioName->setText(FromCp1252(s.ScenarioName));
  edVarA->setText(FromCp1252(s.VarA));
  edVarB->setText(FromCp1252(s.VarB));
  edVarC->setText(FromCp1252(s.VarC));
  edDate->setText(FromCp1252(s.Date));
  edTime->setText(FromCp1252(s.Time));
  edDuration->setText(FromCp1252(s.Duration));
  edFilenameBriefingMap->setText(FromCp1252(s.BriefMapFilename));
  edLanguage->setText(FromCp1252(scn::ScenarioDocument.Language.LanguageField));
  filling_ = false;
}

// One finished field stores all eight in a single ApplyEdit, so the other fields must already show
// the document's values or old contents would be written back. The texts are stored as typed, with
// no check of format or range here.
void TGlobalSetForm::Store() {
  if (filling_) return;
  scn::ApplyEdit("Global settings", [this](scn::TScenarioDocument& doc) {
    scn::TGlobalSettings& s = doc.Settings;
    s.ScenarioName = ToCp1252(edScenarioName->text());
    s.VarA = ToCp1252(edVarA->text());
    s.VarB = ToCp1252(edVarB->text());
    s.VarC = ToCp1252(edVarC->text());
    s.Date = ToCp1252(edDate->text());
    s.Time = ToCp1252(edTime->text());
    s.Duration = ToCp1252(edDuration->text());
    s.BriefMapFilename = ToCp1252(edFilenameBriefingMap->text());
  });
}

void TGlobalSetForm::showEvent(QShowEvent*) {
  // ChooseLanguageFile works from the project file name, so saving a language needs one. It is
  // tested each time the window is shown.
  btSaveLanguage->setEnabled(!scn::ScenarioDocument.ProjectFileName.empty());
}

void TGlobalSetForm::hideEvent(QHideEvent*) {
  // The text windows are top-level windows of their own and would otherwise stay open after this
  // one is hidden.
  for (auto* t : TextForms) t->hide();
}

namespace {
// Turns CurrentLanguage into its name, or an empty text when the number is outside LanguageNames.
// The name goes into the document as well as the field, so a later ShowSettings shows the same.
void ShowLanguage(TGlobalSetForm* form) {
  int current = scn::ScenarioDocument.Language.CurrentLanguage;
  std::string name = current >= 0 && current < static_cast<int>(scn::LanguageNames.size())
                         ? scn::LanguageNames[static_cast<size_t>(current)]
                         : "";
  scn::ScenarioDocument.Language.LanguageField = name;
  form->edLanguage->setText(FromCp1252(name));
}
}  // namespace

void TGlobalSetForm::btLoadLanguageClick() {
  bool loadEnabled = false;
  auto chooser = [this](const scn::LanguageOffer& offer) { return ChooseLanguageForm->Choose(offer); };
  // The false argument asks for a file to load, where the save handler passes true.
  // LanguageFileName is read only after this call has succeeded.
  if (scn::ChooseLanguageFile(scn::ScenarioDocument.ProjectFileName, false, chooser, &loadEnabled)) {
    btLoadLanguage->setEnabled(loadEnabled);
    scn::LoadLanguage(scn::ScenarioDocument.Language.LanguageFileName);
    for (auto* t : TextForms) t->ShowText();
  }
  // Runs after a cancelled choice too, so the field always follows CurrentLanguage.
  ShowLanguage(this);
}

void TGlobalSetForm::btSaveLanguageClick() {
  bool loadEnabled = false;
  auto chooser = [this](const scn::LanguageOffer& offer) { return ChooseLanguageForm->Choose(offer); };
  if (scn::ChooseLanguageFile(scn::ScenarioDocument.ProjectFileName, true, chooser, &loadEnabled)) {
    // This is how Load Language can become available after a save.
    btLoadLanguage->setEnabled(loadEnabled);
    scn::SaveLanguage(scn::ScenarioDocument.Language.LanguageFileName);
  }
  ShowLanguage(this);
}
