// The mission-goals window's rules: six lists in step over the 16 goals,
// cell edits through the pickers, and Copy, Delete and Paste of whole goals.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace scn {

constexpr int kGoalRows = 16;
enum GoalList { kGoalDescription, kGoalPriority, kGoalType, kGoalPercent, kGoalParm1, kGoalParm2, kGoalLists };

// What a parameter picker returned; `chosen` false when it was cancelled.
struct GoalPick {
  bool chosen = false;
  std::string group, value;
};

class MissionGoalsForm {
 public:
  // The texts of the six lists, item i of each for goal i.
  std::array<std::array<std::string, kGoalRows>, kGoalLists> Lists() const;
  // A row chosen in any list becomes the current goal of all six.
  void SelectRow(int row);
  // The description through the one-line entry dialog (text in, text out).
  void EditDescription(const std::function<std::string(const std::string&)>& enterString);
  // A picker's answer for list 1-5; a cancelled pick keeps the cell.
  void EditCell(int list, const GoalPick& pick);

  bool CanCopyOrDelete() const { return current >= 0; }
  bool CanPaste() const { return mark >= 0; }
  void Copy();
  void Delete();
  void Paste();

  int current = -1;  // the current goal row, -1 none
  int mark = -1;     // the copied goal row, -1 none
};

// The one window's state; it survives closing the window.
MissionGoalsForm& GoalsForm();

}  // namespace scn
