#include "FinalData.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>

#include "LandscapeCommon.h"
#include "ObjBlkUnit.h"
#include "TexturSelektor.h"

namespace land {

FinalDataStats g_finalStats;

namespace {
std::string g_objectFolder;
}

void ScanObjectDirectory(const char* folder) {
  if (folder) {
    std::memset(ObjectNames, 0, sizeof ObjectNames);
    g_objectFolder = Lower(folder);
  }
  std::vector<std::string> entries;
  bool opened = false;
  while (!opened) {
    DIR* dir = opendir(SysPath(g_objectFolder).c_str());
    if (dir) {
      opened = true;
      while (dirent* e = readdir(dir)) entries.emplace_back(e->d_name);
      closedir(dir);
    } else if (!AskOkCancel("opendir failed", "ScanObjectDirectory")) {
      return;
    } else {
      break;
    }
  }
  // A folder lists in no fixed order here; the table is filled in name order.
  std::sort(entries.begin(), entries.end());
  for (const auto& name : entries) {
    if (Lower(name).find(".vxf") == std::string::npos) continue;
    std::string cut = name.substr(0, 15);
    bool known = false;
    int free = -1;
    for (int i = 0; i < kObjectNames; ++i) {
      if (!ObjectNames[i].Name[0]) {
        if (free < 0) free = i;
        continue;
      }
      if (ObjectName(i) == cut) known = true;
    }
    if (known) continue;
    if (free < 0) {
      ShowBox("ScanObjectDirectory", "i>=MAXOBJECTSINDIRECTORY");
      continue;
    }
    std::memset(&ObjectNames[free], 0, sizeof(ObjectNameEntry));
    std::memcpy(ObjectNames[free].Name, cut.data(), cut.size());
    ObjectNames[free].Index = static_cast<uint16_t>(free);
  }
  auto& models = g_objBlkForm.models;
  models.clear();
  for (int i = 0; i < kObjectNames; ++i) {
    std::string n = ObjectName(i);
    if (!n.empty() && (n[0] == 'a' || n[0] == 'A')) models.emplace_back(n, i);
  }
  std::sort(models.begin(), models.end());
  g_objBlkForm.chosenModel = models.empty() ? -1 : models.front().second;
}

void UpdateObjectIndexTab() {
  for (int i = 0; i < kObjectNames; ++i) {
    std::string name = ObjectName(i);
    if (name.empty()) continue;
    if (Lower(name).rfind("temp", 0) == 0) {
      std::memset(ObjectNames[i].Name, 0, sizeof ObjectNames[i].Name);
      continue;
    }
    std::vector<uint8_t> probe;
    if (FILE* f = std::fopen(SysPath(g_objectFolder + "\\" + name).c_str(), "rb")) {
      std::fclose(f);
      continue;
    }
    ShowBox(Format("%s not found", name.c_str()), "UpdateObjectIndexTab");
    for (int b = 0; b < kObjectBlocks; ++b) {
      bool uses = false;
      for (int s = 0; s < std::min<int>(ObjectBlocks[b].Count, kSlotsPerBlock); ++s) uses |= ObjectBlocks[b].Slots[s].Object == i;
      if (!uses) continue;
      std::memset(&ObjectBlocks[b], 0, sizeof(ObjectBlock));
      ShowBox(Format("ObjectBlock[%d] removed", b), "UpdateObjectIndexTab");
    }
    std::memset(ObjectNames[i].Name, 0, sizeof ObjectNames[i].Name);
  }
}

}  // namespace land
