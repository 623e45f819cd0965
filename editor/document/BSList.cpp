// The list-form behaviour sets.
#include "BSList.h"

#include <algorithm>
#include <cstdio>

namespace scn {

namespace {
TScenarioDocument& Doc() { return ScenarioDocument; }
bool SetInTable(int s) { return s >= 0 && s < MaxBSListSets; }
bool RowInTable(int r) { return r >= 0 && r < MaxBSListRows; }
// Set and Row index without a range check; a number taken from a tag or a link has to pass
// SetInTable or RowInTable first.
TBSListBehSet& Set(int s) { return Doc().BSListSets[static_cast<size_t>(s)]; }
TBehaviourSetRow& Row(int r) { return Doc().BSListRows[static_cast<size_t>(r)]; }

// Returns the row numbers in chain order as a copy, so callers can clear or relink rows while
// going through them.
std::vector<int> RowsOf(int set) {
  std::vector<int> rows;
  WalkChain(Set(set).FirstRow, MaxBSListRows, [](int r) { return Row(r).NextRow; }, [&](int r) {
    rows.push_back(r);
    return false;
  });
  return rows;
}

// Frees the row: an empty State1 marks it as unused. The links need -1 because 0 is a valid row
// number. Neighbours are not touched, so callers must mend the chain themselves.
void ClearRow(int r) {
  Row(r) = TBehaviourSetRow{};
  Row(r).NextRow = Row(r).PrevRow = -1;
}

// The set whose chain holds the row; -1 none.
int SetOfRow(int row) {
  for (int s = 0; s < MaxBSListSets; ++s) {
    // A set without a name counts as free, so its rows are not found.
    if (Set(s).Name.empty()) continue;
    std::vector<int> rows = RowsOf(s);
    if (std::find(rows.begin(), rows.end(), row) != rows.end()) return s;
  }
  return -1;
}
}  // namespace

std::vector<BSLine> RebuildBSList() {
  std::vector<BSLine> lines;
  for (int s = 0; s < MaxBSListSets; ++s) {
    const TBSListBehSet& set = Set(s);
    if (set.Name.empty()) continue;
    // A set's own line carries BSNoField as its row: set 2 gets 0x00027FFF, while its row 5 gets
    // 0x00020005.
    lines.push_back({(set.Collapsed ? "[+] " : "[-] ") + set.Name, BSTag(s, BSNoField)});
    if (set.Collapsed) continue;
    for (int r : RowsOf(s)) {
      const TBehaviourSetRow& row = Row(r);
      char text[128];
      // The precisions cut long texts, so a line has 43 characters at most and fits the buffer;
      // the stored row keeps its full texts.
      std::snprintf(text, sizeof text, "  %-11.11s  %-4.4s %-11.11s %-11.11s", row.State1.c_str(),
                    row.Operator.c_str(), row.State2.c_str(), row.Behaviour.c_str());
      lines.push_back({text, BSTag(s, r)});
    }
    lines.push_back({});
  }
  // This tag equals BSNoLineTag, so selecting and pasting treat this line like the blank ones
  // between sets; its text is what tells it apart.
  lines.push_back({NewBehSetLine, BSTag(BSNoField, BSNoField)});
  return lines;
}

BSSelection ClassifyBSSelection(const std::vector<uint32_t>& tags) {
  BSSelection sel;
  for (uint32_t tag : tags) {
    if (tag == BSNoLineTag) continue;
    // The row is tested first because a row's tag names its set as well.
    uint8_t kind = BSTagRow(tag) != BSNoField ? bkRow : BSTagSet(tag) != BSNoField ? bkSet : bkNone;
    if (kind == bkNone) continue;
    if (sel.Kind == bkNone) sel.Kind = kind;
    // The first usable tag decides the kind and tags of the other kind are dropped: a set line
    // followed by one of its rows selects just the set.
    if (kind == sel.Kind && sel.Tags.size() < 127) sel.Tags.push_back(tag);
  }
  return sel;
}

void DeleteBSRows(const BSSelection& selection) {
  if (selection.Kind != bkRow) return;
  for (uint32_t tag : selection.Tags) {
    int r = BSTagRow(tag);
    // A tag that occurs twice is skipped the second time, since ClearRow has emptied State1.
    if (!RowInTable(r) || Row(r).State1.empty()) continue;
    int set = SetOfRow(r);
    if (set < 0) continue;
    TBehaviourSetRow& row = Row(r);
    // Both neighbours are joined before ClearRow wipes the links. Deleting 7 from the chain 4, 7,
    // 9 makes 9 follow 4 and 4 precede 9.
    if (row.PrevRow < 0)
      Set(set).FirstRow = row.NextRow;
    else if (RowInTable(row.PrevRow))
      Row(row.PrevRow).NextRow = row.NextRow;
    if (RowInTable(row.NextRow)) Row(row.NextRow).PrevRow = row.PrevRow;
    ClearRow(r);
  }
}

void DeleteBehaviourSets(const BSSelection& selection) {
  if (selection.Kind != bkSet) return;
  for (uint32_t tag : selection.Tags) {
    int s = BSTagSet(tag);
    if (!SetInTable(s)) continue;
    for (int r : RowsOf(s)) ClearRow(r);
    Set(s) = TBSListBehSet{};
    Set(s).FirstRow = -1;
  }
}

// Copies the clipboard's rows behind the anchor row, or to the top when the anchor is a set line,
// and returns how many were made. The clipboard holds tags, so the rows are copied as they are at
// the time of pasting.
int PasteBSRows(uint32_t anchorTag, const BSSelection& clipboard) {
  if (anchorTag == BSNoLineTag || clipboard.Kind != bkRow || clipboard.Tags.empty()) return 0;
  int set = BSTagSet(anchorTag), anchor = BSTagRow(anchorTag);
  if (!SetInTable(set) || Set(set).Name.empty()) return 0;
  bool atTop = anchor == BSNoField;
  if (!atTop && (!RowInTable(anchor) || Row(anchor).State1.empty())) return 0;
  int previous = atTop ? -1 : anchor;
  // Stays fixed while previous moves on, which keeps the clipboard's order: pasting two rows
  // behind 4 in the chain 4, 7, into free rows 10 and 11, gives 4, 10, 11, 7.
  int successor = atTop ? Set(set).FirstRow : Row(anchor).NextRow;
  int pasted = 0;
  for (uint32_t tag : clipboard.Tags) {
    int source = BSTagRow(tag);
    if (!RowInTable(source) || Row(source).State1.empty()) continue;  // never link a free row
    int r = GetFreeBehSetRow();
    // The links are completed in each pass, so when the table is full the rows pasted so far form
    // a whole chain.
    if (r < 0) break;
    Row(r) = Row(source);
    // The copy brought the source's links along; both must be replaced.
    Row(r).PrevRow = previous;
    Row(r).NextRow = successor;
    if (previous < 0)
      Set(set).FirstRow = r;
    else
      Row(previous).NextRow = r;
    if (RowInTable(successor)) Row(successor).PrevRow = r;
    previous = r;
    ++pasted;
  }
  return pasted;
}

BSGrid ShowListBehaviourSet(int set) {
  BSGrid g;
  // The array starts as zeros, and 0 would name a real row.
  g.GridRowMap.fill(-1);
  if (!SetInTable(set)) return g;
  std::vector<int> rows = RowsOf(set);
  int n = std::min<int>(static_cast<int>(rows.size()), BSMaxRows);
  for (int k = 0; k < n; ++k) {
    const TBehaviourSetRow& row = Row(rows[static_cast<size_t>(k)]);
    g.GridRowMap[static_cast<size_t>(k)] = rows[static_cast<size_t>(k)];
    const std::string* texts[4] = {&row.State1, &row.Operator, &row.State2, &row.Behaviour};
    for (int c = 0; c < 4; ++c) {
      g.Captions[static_cast<size_t>(4 * k + c)] = *texts[c];
      g.Visible[static_cast<size_t>(4 * k + c)] = true;
    }
  }
  g.Rows = n;
  // Buttons are numbered 4 * line + column, and the line below the last row holds the commands.
  // With 3 rows, "New" is button 12 and "Delete" 13; with 19 rows "New" is hidden and "Delete" is
  // 77, still within the 80 buttons.
  if (n < BSMaxRows) {
    g.Captions[static_cast<size_t>(4 * n)] = "New";
    g.Visible[static_cast<size_t>(4 * n)] = true;
  }
  if (n >= 1) {
    g.Captions[static_cast<size_t>(4 * n + 1)] = "Delete";
    g.Visible[static_cast<size_t>(4 * n + 1)] = true;
  }
  return g;
}

int AppendBehSetRow(int set) {
  if (!SetInTable(set)) return -1;
  std::vector<int> rows = RowsOf(set);
  if (static_cast<int>(rows.size()) >= BSMaxRows) return -1;
  int r = GetFreeBehSetRow();
  if (r < 0) return -1;
  TBehaviourSetRow& row = Row(r);
  row = TBehaviourSetRow{};
  // The placeholder must not be empty, as an empty State1 would mark the row as free.
  row.State1 = "- State1 " + std::to_string(r) + " -";
  row.Operator = "- bool -";
  row.State2 = "- State 2 -";
  row.Behaviour = "- beh -";
  row.NextRow = -1;
  if (rows.empty()) {
    row.PrevRow = -1;
    Set(set).FirstRow = r;
  } else {
    row.PrevRow = rows.back();
    Row(rows.back()).NextRow = r;
  }
  return r;
}

bool DeleteLastBehSetRow(int set) {
  if (!SetInTable(set)) return false;
  std::vector<int> rows = RowsOf(set);
  if (rows.empty()) return false;
  // The link to the last row is cut before that row is cleared.
  if (rows.size() > 1)
    Row(rows[rows.size() - 2]).NextRow = -1;
  else
    Set(set).FirstRow = -1;
  ClearRow(rows.back());
  return true;
}

// An unnamed set counts as free and is missing from the list, so a name is what keeps it there.
void CloseBehSet(int set) {
  if (SetInTable(set) && Set(set).Name.empty()) Set(set).Name = "empty " + std::to_string(set);
}

}  // namespace scn
