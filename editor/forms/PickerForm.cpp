// The picker dialog and its ten questions.
#include "PickerForm.h"

#include <QCursor>
#include <QRadioButton>
#include <QVBoxLayout>

#include "EditorForms.h"
#include "editor/document/DocumentEdit.h"

// Builds the dialog once; the Ask methods refill it for each question through Reset and then show
// it through Run. A double click on a list item counts as OK.
TForm1::TForm1() {
  setObjectName("Form1");
  setWindowTitle("Form1");
  RadioGroup1 = new QGroupBox("RadioGroup1", this);
  RadioGroup1->setObjectName("RadioGroup1");
  // AskLists adds its radio buttons through RadioGroup1->layout(), which would be null without
  // this empty layout.
  new QVBoxLayout(RadioGroup1);
  RadioButtons = new QButtonGroup(this);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  Button2 = new QPushButton("Cancel", this);
  Button2->setObjectName("Button2");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Edit1);
  layout->addWidget(RadioGroup1);
  layout->addWidget(ListBox1);
  layout->addWidget(Button1);
  layout->addWidget(Button2);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  // idClicked comes from a user's click and not from setChecked, so AskLists has to fill the list
  // for its first button itself.
  connect(RadioButtons, &QButtonGroup::idClicked, this, [this](int id) { ShowPickerList(id); });
}

// Brings the dialog back to a list question with nothing in it, since the same instance serves one
// question after another. Callers run it first and then set what differs, because it also clears
// lists_ and direct_ and hides Edit1.
void TForm1::Reset(bool radioEnabled) {
  // buttons() returns its list by value, so taking buttons out of the group does not disturb the
  // loop.
  for (QAbstractButton* b : RadioButtons->buttons()) {
    RadioButtons->removeButton(b);
    delete b;
  }
  RadioGroup1->setVisible(true);
  RadioGroup1->setEnabled(radioEnabled);
  ListBox1->setVisible(true);
  ListBox1->clear();
  Edit1->setVisible(false);
  Edit1->clear();
  lists_ = {};
  direct_ = false;
}

// The button id is the index into lists_.Lists. Refilling drops the current row, so a choice made
// under another radio button does not carry over.
void TForm1::ShowPickerList(int list) {
  ListBox1->clear();
  for (const auto& item : lists_.ItemsOf(static_cast<size_t>(list))) ListBox1->addItem(FromCp1252(item));
}

void TForm1::Button1Click() {
  // In a list question without a current row, OK does nothing and the dialog stays open. A text
  // question passes this test even with an empty field.
  if (!Edit1->isVisible() && !Edit1->isVisibleTo(this) && ListBox1->currentRow() < 0) return;
  done(QDialog::Accepted);
}

// Shows the prepared question modally and turns the widgets' state into a PickResult. Edit1's
// visibility tells a text question from a list question.
PickResult TForm1::Run() {
  // isVisibleTo(this) ignores that the dialog itself is hidden before and after exec();
  // isVisible() would be false at both points.
  if (Edit1->isVisibleTo(this)) Edit1->setFocus();
  QPoint p = QCursor::pos();
  QSize s = sizeHint();
  // Centres the dialog on the pointer but keeps its corner from going negative: with a size hint
  // of 300 x 200 and the pointer at (100, 400), it goes to (0, 300).
  move(std::max(0, p.x() - s.width() / 2), std::max(0, p.y() - s.height() / 2));
  PickResult r;
  r.Ok = exec() == QDialog::Accepted;
  // A cancelled question returns empty strings and Index -1.
  if (!r.Ok) return r;
  if (Edit1->isVisibleTo(this)) {
    r.Value = ToCp1252(Edit1->text());
    return r;
  }
  r.Index = ListBox1->currentRow();
  if (r.Index >= 0) r.Value = ToCp1252(ListBox1->item(r.Index)->text());
  // The group is the name of the list whose radio button is checked. A directly filled list has no
  // radio buttons, so its group stays empty.
  if (!direct_) {
    int list = RadioButtons->checkedId();
    if (list >= 0 && list < static_cast<int>(lists_.Lists.size())) r.Group = lists_.Lists[static_cast<size_t>(list)].Name;
  }
  return r;
}

PickResult TForm1::AskLists(const scn::TPickerLists& lists) {
  Reset(true);
  // Must follow Reset, which empties lists_. ShowPickerList and Run look the lists up here while
  // the dialog is open.
  lists_ = lists;
  for (size_t i = 0; i < lists_.Lists.size(); ++i) {
    auto* b = new QRadioButton(FromCp1252(lists_.Lists[i].Name), RadioGroup1);
    RadioGroup1->layout()->addWidget(b);
    RadioButtons->addButton(b, static_cast<int>(i));
  }
  if (!lists_.Lists.empty()) {
    // Checks the first list's button and shows its items, so that button and list agree from the
    // start.
    RadioButtons->button(0)->setChecked(true);
    ShowPickerList(0);
  }
  return Run();
}

PickResult TForm1::AskItems(const std::vector<std::string>& items, bool radioEnabled, int selected) {
  Reset(radioEnabled);
  // Set after Reset, which clears it; it tells Run not to look for a group.
  direct_ = true;
  for (const auto& item : items) ListBox1->addItem(FromCp1252(item));
  // An index outside the list, such as the default -1, preselects nothing.
  if (selected >= 0 && selected < ListBox1->count()) ListBox1->setCurrentRow(selected);
  return Run();
}

PickResult TForm1::AskText(const std::string& start) {
  Reset(true);
  RadioGroup1->setVisible(false);
  ListBox1->setVisible(false);
  // Showing Edit1 is also what makes Button1Click and Run treat this as a text question.
  Edit1->setVisible(true);
  Edit1->setText(FromCp1252(start));
  return Run();
}

// ---------------------------------------------------------------- the pickers

PickerButtons& Pickers() {
  // One shared instance: a window puts its button here before it opens a picker, and the picker
  // writes the answer into that button's caption.
  static PickerButtons buttons;
  return buttons;
}

namespace {

TForm1* Form() { return Forms().PickerForm; }

void SetCaption(QPushButton* button, const std::string& text) {
  if (button) button->setText(FromCp1252(text));
}

void Changed(scn::DocumentEvent event) {
  scn::ScenarioDocument.ScenarioChanged = true;
  scn::NotifyDocument(event);
}

// The answer of a parameter column: free text or a list choice.
bool AskParameter(const std::string& entry, int column, const std::string& start, scn::ParameterValue& out,
                  std::string& caption) {
  bool found = false;
  scn::TPickerLists lists = scn::ParameterListsOf(entry, column, &found);
  if (!found || !Form()) return false;
  if (scn::IsFreeTextColumn(entry, column)) {
    // The group of a free-text answer comes from the command table's pool at the entry's first
    // index, as no radio button supplies it. The caption prefers the name of the first picker list
    // and falls back to that group.
    int first = -1, count = 0;
    scn::FindCommandEntry(first, count, column, entry);
    PickResult r = Form()->AskText(start);
    if (!r.Ok) return false;
    out.Group = scn::CommandTable().Pool(column, first);
    out.Value = r.Value;
    caption = scn::FormatParameter(lists.Lists.empty() ? out.Group : lists.Lists.front().Name, r.Value);
    return true;
  }
  PickResult r = Form()->AskLists(lists);
  // On cancel, out and caption are left as they were; callers use them after a true result.
  if (!r.Ok) return false;
  out.Group = r.Group;
  out.Value = r.Value;
  caption = scn::FormatParameter(r.Group, r.Value);
  return true;
}

std::string CaptionOf(QPushButton* b) { return b ? ToCp1252(b->text()) : std::string(); }

// Asks for a value from one column of a vocabulary entry and stores it in a field of the current
// behaviour-set row. The column chooses what is offered, the field where it goes; they are
// numbered separately.
bool PickBehSet(const char* entry, int column, int field) {
  if (!Form()) return false;
  bool found = false;
  scn::TPickerLists lists = scn::ParameterListsOf(entry, column, &found);
  if (!found) return false;
  PickResult r = Form()->AskLists(lists);
  if (!r.Ok) return false;
  SetCaption(Pickers().BehSetClickedButton, r.Value);
  scn::StoreBehSetField(scn::ScriptEdit().CurrentBehSetRow, field, r.Value);
  Changed(scn::DocumentEvent::BehaviourSetsChanged);
  return true;
}

}  // namespace

bool ShowCommandDialog(std::string& parm1Text, std::string& parm2Text) {
  if (!Form()) return false;
  std::vector<std::string> names = scn::EntryNamesOfKind(scn::ckScriptCommand);
  PickResult r = Form()->AskItems(names, false);
  if (!r.Ok) return false;
  SetCaption(Pickers().ClickedButton, r.Value);
  // p1 and p2 start empty; what StoreCommand leaves in them goes back to the caller as the
  // parameter texts.
  scn::ParameterValue p1, p2;
  scn::StoreCommand(scn::ScriptEdit().CurrentRow, r.Value, p1, p2);
  parm1Text = p1.Value;
  parm2Text = p2.Value;
  Changed(scn::DocumentEvent::ScriptsChanged);
  return true;
}

bool ShowParmDialog(const std::string& commandName, int column) {
  scn::ParameterValue v;
  std::string caption;
  // The clicked button shows a formatted caption, so FreeTextStart derives the text to edit from
  // it. The event parameter buttons show the bare value, and ShowEventParmDialog passes that on
  // unchanged.
  if (!AskParameter(commandName, column, scn::FreeTextStart(CaptionOf(Pickers().ClickedButton)), v, caption))
    return false;
  scn::StoreParameter(scn::ScriptEdit().CurrentRow, column, v);
  SetCaption(Pickers().ClickedButton, caption);
  Changed(scn::DocumentEvent::ScriptsChanged);
  return true;
}

// Stores the event in the current script and also returns its parts, leaving the captions of the
// three event buttons to the caller.
bool ShowEventDialog(std::string& eventName, std::string& parm1Group, std::string& parm1,
                     std::string& parm2Group, std::string& parm2) {
  if (!Form()) return false;
  PickResult r = Form()->AskItems(scn::EntryNamesOfKind(scn::ckEvent), false);
  if (!r.Ok) return false;
  scn::ParameterValue p1, p2;
  scn::StoreEvent(scn::ScriptEdit().CurrentScript, r.Value, p1, p2);
  eventName = r.Value;
  parm1Group = p1.Group;
  parm1 = p1.Value;
  parm2Group = p2.Group;
  parm2 = p2.Value;
  Changed(scn::DocumentEvent::ScriptsChanged);
  return true;
}

// Returns the answer without storing it or sending a notification; both are left to the caller.
bool ShowEventParmDialog(std::string& group, std::string& value, const std::string& entryName, int column) {
  scn::ParameterValue v;
  std::string caption;
  if (!AskParameter(entryName, column, CaptionOf(Pickers().ClickedButton), v, caption)) return false;
  group = v.Group;
  value = v.Value;
  return true;
}

bool ShowPriorityDialog() {
  if (!Form()) return false;
  bool found = false;
  scn::TPickerLists lists = scn::ParameterListsOf("Priority", 0, &found);
  if (!found) return false;
  PickResult r = Form()->AskLists(lists);
  if (!r.Ok) return false;
  SetCaption(Pickers().ClickedButton, r.Value);
  // The notification depends on StorePriority's result, while the caption and the return value
  // follow the user's OK.
  if (scn::StorePriority(scn::ScriptEdit().CurrentScript, r.Value)) Changed(scn::DocumentEvent::ScriptsChanged);
  return true;
}

// Sets the caption and returns the row in FormationNames; the caller stores it in the document.
int ShowFormationDialog() {
  if (!Form()) return -1;
  std::vector<std::string> names(scn::FormationNames.begin(), scn::FormationNames.end());
  PickResult r = Form()->AskItems(names, false);
  if (!r.Ok || r.Index < 0 || r.Index >= static_cast<int>(names.size())) return -1;
  SetCaption(Pickers().ClickedButton, r.Value);
  return r.Index;
}

bool ShowInsertObjectDialog(std::string& text) {
  if (!Form()) return false;
  Pickers().ClickedButton = nullptr;
  bool found = false;
  scn::TPickerLists lists = scn::ParameterListsOf("InsertObject", 0, &found);
  if (!found) return false;
  PickResult r = Form()->AskLists(lists);
  if (!r.Ok) return false;
  text = r.Value;
  return true;
}

// Both states are picked from column 0. which 0 goes to field 0 and other values to field 2,
// because field 1 holds the operator between them.
bool ShowStateDialog(int which) { return PickBehSet("Behaviour", 0, which == 0 ? 0 : 2); }

bool ShowOperatorDialog() {
  if (!Form()) return false;
  std::vector<std::string> items(scn::OperatorNames.begin(), scn::OperatorNames.end());
  // The first operator is preselected, so OK gives an answer straight away.
  PickResult r = Form()->AskItems(items, true, 0);
  if (!r.Ok) return false;
  SetCaption(Pickers().BehSetClickedButton, r.Value);
  scn::StoreBehSetField(scn::ScriptEdit().CurrentBehSetRow, 1, r.Value);
  Changed(scn::DocumentEvent::BehaviourSetsChanged);
  return true;
}

bool ShowBehaviourDialog() { return PickBehSet("Behaviour", 1, 3); }
