// CombatScripts.txt, the script editor's vocabulary: the table read from any
// text keeps its entries' parameter ranges inside the pools, and every
// entry's picker lists, default parameters and free-text test can be made
// from it.
//   input: a CombatScripts.txt file
#include <cstddef>
#include <string>

#include "FuzzSupport.h"
#include "editor/document/CommandTable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The reader below is called outside runGuarded, so a process exit inside it would leave the
  // target as a ProcessExit exception instead of counting as a refusal.
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write("CombatScripts.txt", std::string_view(reinterpret_cast<const char*>(data), size));
  // The table is global; emptying it keeps entries of the previous input out of this one's checks.
  scn::CommandTable() = scn::TCommandTable{};
  // Only NotFound is a finding, since the file was just written. After any other result the table
  // is still checked in full.
  if (scn::ReadCombatScriptFile(scratch.path("CombatScripts.txt")) == scn::CommandFileResult::NotFound)
    fuzz::fail("an existing file was not found");
  const scn::TCommandTable& t = scn::CommandTable();
  if (t.EntryCount < 0 || t.EntryCount > scn::MaxCommandEntries || t.Parm1Used < 0 ||
      t.Parm1Used > scn::MaxPoolStrings || t.Parm2Used < 0 || t.Parm2Used > scn::MaxPoolStrings)
    fuzz::fail("a count left its table");
  for (int e = 0; e < t.EntryCount; ++e) {
    const scn::TCommandEntry& entry = t.Entries[size_t(e)];
    const int used[2] = {t.Parm1Used, t.Parm2Used};
    const int32_t first[2] = {entry.FirstParm1, entry.FirstParm2}, count[2] = {entry.Parm1Count, entry.Parm2Count};
    for (int column = 0; column < 2; ++column) {
      // An empty range may start at any non-negative index. With 10 strings used, first 8 and
      // count 2 end at 10 and pass; count 3 ends at 11 and fails.
      if (count[column] < 0 || first[column] < 0 || (count[column] > 0 && first[column] + count[column] > used[column]))
        fuzz::fail("an entry's parameters lie outside the pool", entry.Name);
      // The value is thrown away; the point is to touch each string the entry refers to.
      for (int i = first[column]; i < first[column] + count[column]; ++i) (void)t.Pool(column, i).size();
      bool found = false;
      const scn::TPickerLists lists = scn::ParameterListsOf(entry.Name, column, &found);
      for (size_t l = 0; l < lists.Lists.size(); ++l) {
        const scn::TPickerList& list = lists.Lists[l];
        // Negatives are tested first because the casts would turn them into huge values; adding as
        // size_t keeps two large int32 values from overflowing.
        if (list.First < 0 || list.Count < 0 || size_t(list.First) + size_t(list.Count) > lists.Items.size())
          fuzz::fail("a picker list lies outside its items", entry.Name);
        (void)lists.ItemsOf(l);
      }
      (void)scn::DefaultParameter(entry.Name, column);
      (void)scn::IsFreeTextColumn(entry.Name, column);
    }
  }
  // Runs even when the table has no entries, so the lookup by kind is tried on an empty table too.
  for (int kind = scn::ckNone; kind <= scn::ckArtAirStrikes; ++kind) (void)scn::EntryNamesOfKind(kind);
  return 0;
}
