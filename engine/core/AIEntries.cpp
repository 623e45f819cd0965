/*
 * Finds AI library exports by name at run time and remembers each result in one table, which
 * vxSetAIEntry can override.
 */
#include "AIEntries.h"

#include <map>
#include <string>

#include "ai/SarvathAI.h"
#include "platform/Platform.h"

namespace {

struct Entry {
  void* address = nullptr;
  bool overridden = false;
};
std::map<std::string, Entry>& entries() {
  static std::map<std::string, Entry> table;
  return table;
}

void* aiModule() {
  static void* module = plat::moduleOf(reinterpret_cast<const void*>(&_InitAI));
  return module;
}

}  // namespace

void* vxAIEntry(const char* name) {
  if (!name) return nullptr;
  auto it = entries().find(name);
  if (it != entries().end()) return it->second.address;
  Entry e;
  e.address = plat::moduleSymbol(aiModule(), name);
  // A failed lookup is stored too, so a missing export stays null until its entry is replaced or
  // erased.
  entries()[name] = e;
  return e.address;
}

void vxSetAIEntry(const char* name, void* entry) {
  if (!name) return;
  if (entry) entries()[name] = Entry{entry, true};
  else entries().erase(name);
}
