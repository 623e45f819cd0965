// The behaviour-set editor: the option lists read from BehaviourSet.txt, the
// set list (a script's set, then the macro sets), and the eleven option
// controls that show and store a set's values.
#pragma once

#include <array>
#include <istream>
#include <string>
#include <vector>

namespace scn {

constexpr int kSituations = 7, kBehValues = 3, kMaxBehOptions = 8;

struct BehOption {
  std::string name;  // at most 15 characters
  int32_t value = 0;
};
using BehOptionTable = std::array<std::array<std::vector<BehOption>, kBehValues>, kSituations>;

// Reads the six sections; false with the missing section's name. Counts
// above 8 keep 8 options and skip the rest of the count's lines.
bool ReadBehSet(std::istream& in, BehOptionTable& out, std::string& missing);
// "<editor>\EditDirs\ScnEdDat\Data\BehaviourSet.txt": a missing file or
// section is named in a box and ends the program with exit code 1.
BehOptionTable LoadBehSet(const std::string& path);

// The option controls: ComboBox1-9 for the three threats, 13 "Withdraw",
// 19 "Under Attack" (one control for all three values of situation 6).
struct BehControl {
  int number;
  int situation;
  std::vector<int> values;  // the t it shows and stores; the last one's options are its items
};
extern const std::array<BehControl, 11> kBehControls;

class BehSetEditor {
 public:
  void Create(const BehOptionTable& table);
  // The set list for a script's set, or -1 for the macro sets alone.
  void FillSetList(int set);
  void ShowSet(int set);
  void StoreSet(int set);
  // A click in the set list; true when the window closes (a macro copied
  // into a script's set while "Modify BehaviourSet" is unchecked).
  bool ClickItem(int item);
  void Rename(const std::string& name);
  void Leave();
  void Copy();
  void Paste();
  // The item's option of a control, by its number (1-9, 13, 19).
  void Choose(int control, int option);
  int Selected(int control) const;

  struct Item {
    std::string text;
    int set = 0;
  };
  BehOptionTable options;
  std::vector<Item> items;
  int selectedItem = -1;
  int current = 128;
  int mark = -1;
  bool forScript = false;
  bool modifyChecked = false;  // the main window's "Modify BehaviourSet"
  bool controlsEnabled = true;
  std::string name;            // edName
  std::array<int, 11> selected{};  // by kBehControls index; -1 none

 private:
  int Separator() const { return forScript ? 1 : -1; }
};

extern const char* const kBehSeparator;

}  // namespace scn
