// The "User Defined Unit Types" dialog's rules: three designer-made lists of
// scene units, kept packed, purged of units that no longer exist.
#pragma once

#include <string>
#include <vector>

namespace scn {

struct UserDefItem {
  std::string line;  // "Group - Index   (Name - LongName)  [ID]"
  int32_t id = 0;
};

class UserDefTypesForm {
 public:
  // Showing: all placed units listed, group 0 chosen and shown.
  void Show();
  // Choosing a group purges all three and lists the chosen one.
  void ChooseGroup(int group);
  // Double clicks: adds a unit of the all-units list (once), removes a member.
  void AddUnit(int allUnitsItem);
  void RemoveUnit(int memberItem);

  int group = 0;
  std::vector<UserDefItem> allUnits, members;

 private:
  void StoreGroup();
};

// Every entry naming a scene unit that no longer exists is removed from the
// three groups, the rest moving up.
void PurgeUserDefGroups();
std::string UserDefUnitLine(int unitSlot);

}  // namespace scn
