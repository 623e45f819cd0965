// The names the file dialogs propose and the paths they hand on.
#pragma once

#include <string>

namespace scn {

// The file part of a path ("\" and "/" both separate), cut at its first ".".
std::string ProposedFileName(const std::string& path);
// The path cut at its file part's first "."; points in folders stay.
std::string CutAtFirstDot(const std::string& path);
// A dialog filter "Text (*.EXT)|*.EXT|..." as Qt-style filters that match
// both cases: "Text (*.EXT *.ext)", one per pair, joined by ";;".
std::string DialogFilters(const std::string& filter);

}  // namespace scn
