// The one picker dialog of the combat-script vocabulary: lists of values
// under radio buttons, or a free-text field. Each picker fills it for one
// question, shows it modally and stores the answer.
#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "editor/document/CommandTable.h"

struct PickResult {
  bool Ok = false;
  std::string Group, Value;
  int Index = -1;  // the chosen item's position in a directly filled list
};

class TForm1 : public QDialog {
 public:
  TForm1();
  // A question over picker lists (radio buttons and their items).
  PickResult AskLists(const scn::TPickerLists& lists);
  // A question over one list filled directly; the radio group stays empty.
  PickResult AskItems(const std::vector<std::string>& items, bool radioEnabled, int selected = -1);
  // A free-text question; the group is the caller's.
  PickResult AskText(const std::string& start);

  QGroupBox* RadioGroup1;
  QButtonGroup* RadioButtons;
  QListWidget* ListBox1;
  QPushButton *Button1, *Button2;
  QLineEdit* Edit1;

 private:
  void Reset(bool radioEnabled);
  void ShowPickerList(int list);
  void Button1Click();
  PickResult Run();
  scn::TPickerLists lists_;
  bool direct_ = false;
};

// The button whose caption a picker answers into; may be null.
struct PickerButtons {
  QPushButton* ClickedButton = nullptr;
  QPushButton* BehSetClickedButton = nullptr;
};
PickerButtons& Pickers();

// The pickers. Cancel never changes the document or a caption.
bool ShowCommandDialog(std::string& parm1Text, std::string& parm2Text);
bool ShowParmDialog(const std::string& commandName, int column);
bool ShowEventDialog(std::string& eventName, std::string& parm1Group, std::string& parm1,
                     std::string& parm2Group, std::string& parm2);
bool ShowEventParmDialog(std::string& group, std::string& value, const std::string& entryName, int column);
bool ShowPriorityDialog();
// The chosen formation 0-3; -1 when cancelled.
int ShowFormationDialog();
bool ShowInsertObjectDialog(std::string& text);
bool ShowStateDialog(int which);
bool ShowOperatorDialog();
bool ShowBehaviourDialog();
