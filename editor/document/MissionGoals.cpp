/*
 * Keeps the state and the rules of a form over the scenario's 16 mission goals, while the goals
 * themselves stay in ScenarioDocument. SelectRow sets the current row that the edits, Copy, Delete
 * and Paste work on, and these do nothing until a row is chosen. Reads go straight to the document
 * and writes go through ApplyEdit. Copy only marks a row, and Paste reads that row's goal when it
 * runs.
 */
#include "MissionGoals.h"

#include <algorithm>
#include <cstring>

#include "DocumentEdit.h"
#include "ScenarioDocument.h"

namespace scn {

namespace {

// The bounded length also copes with a field whose 32 bytes hold no terminator.
std::string Field(const char (&text)[32]) { return std::string(text, strnlen(text, sizeof text)); }

void Store(char (&field)[32], const std::string& text) {
  // Clearing first removes the rest of a longer old text. At most 31 bytes are copied, so the last
  // byte stays zero and longer text is cut.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

int LeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (negative || (i < text.size() && text[i] == '+')) ++i;
  long v = 0;
  // The value test stops reading after nine significant digits, so the result is at most 999999999
  // and fits an int. "75%" gives 75, and text without a number gives 0.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && v < 100000000; ++i) v = v * 10 + (text[i] - '0');
  return static_cast<int>(negative ? -v : v);
}

auto& Goals() { return ScenarioDocument.MissionGoals; }

}  // namespace

MissionGoalsForm& GoalsForm() {
  static MissionGoalsForm form;
  return form;
}

std::array<std::array<std::string, kGoalRows>, kGoalLists> MissionGoalsForm::Lists() const {
  std::array<std::array<std::string, kGoalRows>, kGoalLists> lists;  // no braces: clang 14 crashes on nested string arrays value-initialised
  for (int i = 0; i < kGoalRows; ++i) {
    const TScnMissionGoal& g = Goals()[static_cast<size_t>(i)];
    const size_t r = static_cast<size_t>(i);
    lists[kGoalDescription][r] = Field(g.Description);
    lists[kGoalPriority][r] = Field(g.Priority);
    lists[kGoalType][r] = Field(g.GoalType);
    lists[kGoalPercent][r] = g.Percent != 0 ? std::to_string(g.Percent) + "%" : " ";
    lists[kGoalParm1][r] = Field(g.Parm1);
    lists[kGoalParm2][r] = Field(g.Parm2);
  }
  return lists;
}

void MissionGoalsForm::SelectRow(int row) {
  if (row >= 0 && row < kGoalRows) current = row;
}

void MissionGoalsForm::EditDescription(const std::function<std::string(const std::string&)>& enterString) {
  if (current < 0 || !enterString) return;
  const std::string text = enterString(Field(Goals()[static_cast<size_t>(current)].Description));
  ApplyEdit("Goal description", [&](TScenarioDocument& doc) {
    Store(doc.MissionGoals[static_cast<size_t>(current)].Description, text);
  });
}

void MissionGoalsForm::EditCell(int list, const GoalPick& pick) {
  if (current < 0 || !pick.chosen) return;
  ApplyEdit("Goal", [&](TScenarioDocument& doc) {
  TScnMissionGoal& g = doc.MissionGoals[static_cast<size_t>(current)];
  switch (list) {
    case kGoalPriority: Store(g.Priority, pick.value); break;
    case kGoalType: Store(g.GoalType, pick.value); break;
    case kGoalPercent: g.Percent = LeadingNumber(pick.value); break;
    // A parameter's group is stored together with its value, so the two always come from the same
    // pick.
    case kGoalParm1:
      Store(g.Parm1, pick.value);
      Store(g.Parm1Group, pick.group);
      break;
    case kGoalParm2:
      Store(g.Parm2, pick.value);
      Store(g.Parm2Group, pick.group);
      break;
    default: return;
  }
  });
}

void MissionGoalsForm::Copy() {
  if (current >= 0) mark = current;
}

void MissionGoalsForm::Delete() {
  if (current < 0) return;
  ApplyEdit("Delete goal", [&](TScenarioDocument& doc) {
    auto& goals = doc.MissionGoals;
    // With goal 3 current, goals 4 to 15 move to 3 to 14, and the freed last slot is then reset.
    std::move(goals.begin() + current + 1, goals.end(), goals.begin() + current);
    goals[kGoalRows - 1] = TScnMissionGoal{};
  });
}

void MissionGoalsForm::Paste() {
  if (current < 0 || mark < 0) return;
  // The goal is copied by value before the shift, which may move or overwrite the marked row.
  const TScnMissionGoal copy = Goals()[static_cast<size_t>(mark)];
  ApplyEdit("Paste goal", [&](TScenarioDocument& doc) {
    auto& goals = doc.MissionGoals;
    // Moving from the back keeps the overlapping ranges intact. With row 2 current, goals 2 to 14
    // move to 3 to 15 and the old goal 15 is lost.
    std::move_backward(goals.begin() + current, goals.end() - 1, goals.end());
    goals[static_cast<size_t>(current)] = copy;
  });
  // The mark follows its goal down: mark 5 becomes 6 after a paste at row 2. A marked goal in row
  // 15 was pushed out, so the mark is cleared.
  if (mark >= current) mark = mark + 1 < kGoalRows ? mark + 1 : -1;
}

}  // namespace scn
