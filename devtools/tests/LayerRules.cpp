/*
 * Checks a source tree against the layering rules and collects every breach it finds as a
 * Violation in a Scan. Two checkers share one walk, forEachFile, which hands them files in sorted
 * order with paths relative to the root. IncludeChecker indexes the tree when built, then resolves
 * includes to paths in the tree and tests those paths against the folder tables. FolderChecker
 * reads CMake files as commands with arguments, expands the variables it knows and tests whether
 * an include folder lies below the root. Each checker serves a single run, because run() moves its
 * result out.
 */
#include "LayerRules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>

namespace fs = std::filesystem;

namespace layering {
namespace {

// The layers, lowest first. A file of one layer includes only its own and
// lower layers. The AI folders form one layer.
constexpr std::array<std::pair<std::string_view, int>, 8> kLayers = {{
    {"platform/", 0},
    {"ext/", 1},
    {"ai/", 2},
    {"engine/core/", 3},
    {"engine/render/", 4},
    {"engine/scape/", 5},
    {"engine/pipeline/", 6},
    {"engine/host/", 7},
}};
// Must equal the rank of engine/core/ in kLayers. From this rank up, a layer may take only the
// record headers of ai/.
constexpr int kEngineCore = 3;

// What the engine and the editor's headless core take of the AI.
constexpr std::array<std::string_view, 9> kAIRecordHeaders = {
    "ai/SarvathAI.h",           "ai/core/AIRecords.h",    "ai/core/UnitRecords.h",
    "ai/core/ScenarioRecords.h", "ai/core/SharedRecords.h", "ai/core/GlobalRecords.h",
    "ai/data/CSVRecords.h",     "ai/core/LandscapeRecords.h", "ai/core/VectorDisplayRecords.h",
};

// Folders that may include anything (tests also: any "tests" folder).
constexpr std::array<std::string_view, 4> kFreeFolders = {"fuzz/", "bench/", "devtools/", "testsupport/"};

// The editor's headless core: no Qt, no engine.
constexpr std::array<std::string_view, 2> kEditorCore = {"editor/document/", "editor/landscape/"};

// Where SDL and ENet may be included.
constexpr std::array<std::string_view, 2> kSystemLibraryFolders = {"platform/", "ext/"};

constexpr std::array<std::string_view, 8> kSourceExtensions = {".h",  ".hh",  ".hpp", ".c",
                                                               ".cc", ".cpp", ".cxx", ".inl"};

// substr clamps the length, so a string shorter than the prefix simply compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

template <size_t N>
bool underAny(std::string_view path, const std::array<std::string_view, N>& folders) {
  // The listed folders end in a slash, so bench/ matches bench/a.cpp but not benchmark/a.cpp.
  return std::any_of(folders.begin(), folders.end(), [&](std::string_view f) { return startsWith(path, f); });
}

// No prefix in kLayers begins another, so the first match is the only one. nullopt means outside
// the layers, as for editor/document/, and must be kept apart from rank 0, which is platform/.
std::optional<int> layerOf(std::string_view path) {
  for (const auto& [prefix, rank] : kLayers)
    if (startsWith(path, prefix)) return rank;
  return std::nullopt;
}

bool inTestsFolder(std::string_view path) {
  // Compares whole folder names, so engine/host/tests/XvfbRun.h counts while a folder called
  // mytests does not. parent_path() leaves out the file's own name.
  for (const auto& part : fs::path(path).parent_path())
    if (part == "tests") return true;
  return false;
}

bool isFree(std::string_view path) { return inTestsFolder(path) || underAny(path, kFreeFolders); }

bool isAIRecordHeader(std::string_view path) {
  return std::find(kAIRecordHeaders.begin(), kAIRecordHeaders.end(), path) != kAIRecordHeaders.end();
}

bool isSourceFile(const fs::path& p) {
  const std::string ext = p.extension().string();
  return std::find(kSourceExtensions.begin(), kSourceExtensions.end(), ext) != kSourceExtensions.end();
}

// Hidden folders and the build trees at the root are no part of the sources.
bool skippedFolder(const fs::path& name, bool atRoot = true) {
  const std::string n = name.string();
  return n.empty() || n[0] == '.' || (atRoot && startsWith(n, "build"));
}

template <class Visit>
void forEachFile(const fs::path& root, Visit visit) {
  // Collected first and sorted, because the iterator's order is unspecified. A fixed order makes
  // reports repeatable and decides which project variables FolderChecker already knows when it
  // reaches a file.
  std::vector<fs::path> files;
  std::error_code ec;
  // The error_code overloads do not throw. An error on opening the root or on advancing ends the
  // walk with the files found so far.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) {
      // Depth 0 is a direct child of the root, the one level where a name starting with "build" is
      // skipped. Without this call the iterator would descend into the folder next.
      if (skippedFolder(it->path().filename(), it.depth() == 0)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  // generic_string() separates with forward slashes on every platform, which the folder tables
  // need.
  for (const auto& f : files) visit(f, fs::relative(f, root).generic_string());
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    // readText opens files as binary, so Windows line ends still carry their carriage return here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct Include {
  int line;
  bool quoted;
  std::string name;
};

// The name in an "#include <x>" or "#include "x"" line.
std::optional<Include> includeOf(std::string_view line) {
  // The view is passed by value, so each step can cut what it has matched from the front. Blanks
  // may stand before and after the # and after the word include.
  auto skipBlanks = [&] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skipBlanks();
  if (!startsWith(line, "#")) return std::nullopt;
  line.remove_prefix(1);
  skipBlanks();
  if (!startsWith(line, "include")) return std::nullopt;
  line.remove_prefix(7);
  skipBlanks();
  // Turns away directives without a literal name: after #include_next the rest starts with an
  // underscore, after #include MACRO with a letter.
  if (line.empty() || (line.front() != '"' && line.front() != '<')) return std::nullopt;
  const bool quoted = line.front() == '"';
  // The search starts at 1 to pass the opening mark. For "a.h" the closing quote is at 4, so the
  // name is the 3 characters from 1.
  const size_t end = line.find(quoted ? '"' : '>', 1);
  if (end == std::string_view::npos || end == 1) return std::nullopt;
  // The line number is not known here; includesOf fills it in.
  return Include{0, quoted, std::string(line.substr(1, end - 1))};
}

// #include lines outside block comments.
std::vector<Include> includesOf(const std::string& text) {
  std::vector<Include> out;
  // Kept from line to line, since a block comment may span several.
  bool inComment = false;
  int number = 0;
  for (std::string line : splitLines(text)) {
    ++number;
    // Drop block comments, keeping what stands outside them.
    std::string kept;
    for (size_t i = 0; i < line.size();) {
      if (inComment) {
        const size_t end = line.find("*/", i);
        if (end == std::string::npos) break;
        inComment = false;
        i = end + 2;
      } else if (line.compare(i, 2, "/*") == 0) {
        inComment = true;
        i += 2;
      } else if (line.compare(i, 2, "//") == 0) {
        break;
      } else {
        kept += line[i++];
      }
    }
    if (auto inc = includeOf(kept)) out.push_back({number, inc->quoted, inc->name});
  }
  return out;
}

// Resolves includes against an index of the tree. The constructor builds it before run() reads a
// source, so an include can be matched with a file that comes later in the walk.
class IncludeChecker {
 public:
  explicit IncludeChecker(const fs::path& root) : root_(root) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root, ec))
      if (e.is_directory() && !skippedFolder(e.path().filename())) topFolders_.insert(e.path().filename().string());
    // Files of every extension are indexed. One name may occur in several folders, hence the
    // multimap; equal keys keep their insertion order, which is path order here.
    forEachFile(root, [&](const fs::path&, const std::string& rel) {
      byName_.emplace(fs::path(rel).filename().string(), rel);
    });
  }

  Scan run() {
    forEachFile(root_, [&](const fs::path& abs, const std::string& rel) {
      if (!isSourceFile(abs)) return;
      ++scan_.files;
      for (const auto& inc : includesOf(readText(abs))) {
        ++scan_.includes;
        check(rel, inc);
      }
    });
    // scan_ is a member, so a plain return would copy it.
    return std::move(scan_);
  }

 private:
  void fail(const std::string& file, const Include& inc, const std::string& rule) {
    scan_.violations.push_back({file, inc.line, inc.name, rule});
  }

  bool namesTopFolder(const std::string& name) const {
    // The part before the first slash decides: <sys/types.h> counts as ours only if the root has a
    // folder named sys.
    const size_t slash = name.find('/');
    return slash != std::string::npos && topFolders_.count(name.substr(0, slash));
  }

  // The repository path an include names, when it names one of ours.
  std::optional<std::string> target(const std::string& file, const Include& inc) {
    // Holds for angle includes too. Whether the file exists is not tested, as the layer rules need
    // only its path.
    if (namesTopFolder(inc.name)) return fs::path(inc.name).lexically_normal().generic_string();
    if (!inc.quoted) return std::nullopt;
    const std::string beside = (fs::path(file).parent_path() / inc.name).lexically_normal().generic_string();
    std::error_code ec;
    if (inc.name.find('/') == std::string::npos) {
      if (fs::exists(root_ / beside, ec)) return beside;  // same folder, bare name
      // The include is reported, yet its path is still returned so that check() can apply the
      // layer rules as well. Of several candidates the first in path order is taken.
      auto [from, to] = byName_.equal_range(inc.name);
      if (from != to) {
        fail(file, inc, "names a header of another folder (" + from->second + ") without its path from the root");
        return from->second;
      }
      return std::nullopt;  // not ours
    }
    // Reached by quoted names with a slash whose first part is no folder at the root.
    fail(file, inc, "a path that is not from the repository root");
    return fs::exists(root_ / beside, ec) ? std::optional<std::string>(beside) : std::nullopt;
  }

  void check(const std::string& file, const Include& inc) {
    // Ends the check, so a relative path gets this one message and is never resolved.
    if (inc.name.find("..") != std::string::npos || startsWith(inc.name, "./")) {
      fail(file, inc, "a relative path; write includes from the repository root");
      return;
    }
    // Must come before the isFree test: target() reports badly named includes itself, and the free
    // folders are held to that rule too.
    const std::optional<std::string> to = target(file, inc);
    if (isFree(file)) return;

    if (!inc.quoted && !to) checkSystemLibrary(file, inc);
    if (!to) return;
    const std::optional<int> from = layerOf(file);
    const std::optional<int> into = layerOf(*to);
    // These folders have no rank, so the rank rules pass them by and this flag brings in their
    // own.
    const bool editorCore = underAny(file, kEditorCore);

    // At most one of these rules is reported for an include, the first that fits. The rank
    // comparison may read *into because the branch before it takes the case of from without into.
    // When engine/core/ includes engine/render/, 4 > 3 fails the rule; when engine/render/
    // includes ai/, 2 > 4 is false and the record header test decides.
    if (inTestsFolder(*to)) {
      fail(file, inc, "test code included by non-test code");
    } else if (from && !into) {
      fail(file, inc, "a layer includes a folder outside the layers (" + topFolder(*to) + ")");
    } else if (from && *into > *from) {
      fail(file, inc, "a lower layer includes a higher one");
    } else if ((editorCore || (from && *from >= kEngineCore)) && startsWith(*to, "ai/") && !isAIRecordHeader(*to)) {
      fail(file, inc, "takes of the AI more than its public and record headers");
    } else if (editorCore && startsWith(*to, "engine/")) {
      fail(file, inc, "the editor's headless core includes an engine header");
    } else if (editorCore && !startsWith(*to, "platform/") && !startsWith(*to, "ai/") && !underAny(*to, kEditorCore)) {
      fail(file, inc,
           "the editor's headless core includes " + topFolder(*to) + " (only platform/ and the AI's records)");
    }
  }

  // Gets only angle includes that target() did not place in the tree, so the spelling of the name
  // is all there is to judge by.
  void checkSystemLibrary(const std::string& file, const Include& inc) {
    const std::string& n = inc.name;
    if (underAny(file, kEditorCore) && !n.empty() && n[0] == 'Q')
      fail(file, inc, "the editor's headless core includes Qt");
    // The prefix covers both SDL.h and SDL2/SDL.h.
    const bool sdl = startsWith(n, "SDL");
    const bool enet = startsWith(n, "enet/") || n == "enet.h";
    if ((sdl || enet) && !underAny(file, kSystemLibraryFolders))
      fail(file, inc, std::string("only platform/ and ext/ include ") + (sdl ? "SDL" : "ENet"));
  }

  // Keeps the slash: editor/document/a.h gives editor/. For a file at the root, npos + 1 wraps to
  // 0 and the result is empty.
  static std::string topFolder(const std::string& path) { return path.substr(0, path.find('/') + 1); }

  fs::path root_;
  std::set<std::string> topFolders_;
  // From the bare file name to the path from the root.
  std::multimap<std::string, std::string> byName_;
  Scan scan_;
};

// ---- CMake include folders

// The CMake text without comments, with its line numbers kept.
std::string withoutCMakeComments(const std::string& text) {
  std::string out;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A quote after a backslash belongs to the text and does not end the string. Inside a string a
    // # starts no comment.
    if (c == '"' && (i == 0 || text[i - 1] != '\\')) inString = !inString;
    if (c == '#' && !inString) {
      while (i < text.size() && text[i] != '\n') ++i;
      // A comment that ends the file has no newline to keep.
      if (i < text.size()) out += '\n';
      continue;
    }
    out += c;
  }
  return out;
}

struct Command {
  std::string name;  // lower case
  int line;
  std::vector<std::string> args;
};

// Splits at blanks outside quotes and drops the quote marks: "a b" c gives the two arguments a b
// and c.
std::vector<std::string> splitArguments(const std::string& body) {
  std::vector<std::string> args;
  std::string arg;
  bool quoted = false;
  for (char ch : body) {
    if (ch == '"') {
      quoted = !quoted;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(ch))) {
      if (!arg.empty()) args.push_back(arg), arg.clear();
    } else {
      arg += ch;
    }
  }
  // The last argument may have no blank behind it to push it out.
  if (!arg.empty()) args.push_back(arg);
  return args;
}

bool identifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The top-level commands of a CMake file; quoted text is never a command.
std::vector<Command> commandsOf(const std::string& text) {
  std::vector<Command> out;
  int line = 1;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      ++line, ++i;
    } else if (c == '"') {
      // Steps over the character after a backslash, so an escaped quote does not end the text.
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\')
          ++i;
        else if (text[i] == '\n')
          ++line;
      }
      ++i;
    } else if (identifierChar(c) && (i == 0 || !identifierChar(text[i - 1]))) {
      size_t end = i;
      while (end < text.size() && identifierChar(text[end])) ++end;
      size_t open = end;
      while (open < text.size() && (text[open] == ' ' || text[open] == '\t')) ++open;
      if (open >= text.size() || text[open] != '(') {
        i = end;
        continue;
      }
      Command cmd;
      cmd.name = text.substr(i, end - i);
      std::transform(cmd.name.begin(), cmd.name.end(), cmd.name.begin(),
                     [](unsigned char ch) { return std::tolower(ch); });
      // Taken before the argument scan moves line on, so a report points at the command's name.
      cmd.line = line;
      // Nested parentheses belong to the arguments, as in if((A) AND B), so the scan ends when
      // depth is back at 0. Those inside quotes do not count.
      int depth = 1;
      bool inString = false;
      size_t close = open + 1;
      for (; close < text.size() && depth > 0; ++close) {
        const char t = text[close];
        if (t == '\n') ++line;
        if (t == '"' && text[close - 1] != '\\') inString = !inString;
        if (inString) continue;
        if (t == '(') ++depth;
        if (t == ')') --depth;
      }
      // close is one past the closing parenthesis. For f(ab), open is 1 and close is 5, so 5 - 1 -
      // 2 = 2 characters from index 2 give ab.
      cmd.args = splitArguments(text.substr(open + 1, close - open - 2));
      out.push_back(std::move(cmd));
      i = close;
    } else {
      ++i;
    }
  }
  return out;
}

class FolderChecker {
 public:
  // Folders are compared as path text, so the root is made absolute and normalised like them.
  explicit FolderChecker(const fs::path& root) : root_(fs::absolute(root).lexically_normal()) {}

  Scan run() {
    forEachFile(root_, [&](const fs::path& abs, const std::string& rel) {
      const std::string name = abs.filename().string();
      if (name != "CMakeLists.txt" && abs.extension() != ".cmake") return;
      ++scan_.files;
      checkFile(abs, rel);
    });
    return std::move(scan_);
  }

 private:
  void checkFile(const fs::path& abs, const std::string& rel) {
    const std::string dir = abs.parent_path().string();
    // A copy for each file: what set() defines ends with the file, while project() also writes
    // projectVars_ and so reaches files visited later.
    std::map<std::string, std::string> vars = projectVars_;
    for (const std::string v : {"CMAKE_CURRENT_SOURCE_DIR", "CMAKE_CURRENT_LIST_DIR"}) vars[v] = dir;
    for (const auto& cmd : commandsOf(withoutCMakeComments(readText(abs)))) {
      // Only a name with a single value is recorded. The value is expanded at once, with the
      // variables as they stand at this point.
      if (cmd.name == "set" && cmd.args.size() == 2) vars[cmd.args[0]] = expand(cmd.args[1], vars);
      if (cmd.name == "project" && !cmd.args.empty()) {
        projectVars_[cmd.args[0] + "_SOURCE_DIR"] = dir;
        vars[cmd.args[0] + "_SOURCE_DIR"] = dir;
      }
      const bool perTarget = cmd.name == "target_include_directories";
      if (!perTarget && cmd.name != "include_directories") continue;
      // The first argument of target_include_directories is the target's name, not a folder.
      for (size_t i = perTarget ? 1 : 0; i < cmd.args.size(); ++i) {
        const std::string& arg = cmd.args[i];
        static const std::set<std::string> kKeywords = {"SYSTEM", "BEFORE", "AFTER", "INTERFACE", "PUBLIC", "PRIVATE"};
        if (kKeywords.count(arg)) continue;
        ++scan_.includes;
        // The root itself is allowed. In engine/core/CMakeLists.txt, ${CMAKE_SOURCE_DIR} passes
        // while ${CMAKE_CURRENT_SOURCE_DIR} is reported as engine/core.
        if (const auto folder = sourceFolder(arg, abs.parent_path(), vars); folder && *folder != root_)
          scan_.violations.push_back({rel, cmd.line, arg,
                                      "adds the module folder " + folder->lexically_relative(root_).generic_string() +
                                          " as an include folder; name headers from the root instead"});
      }
    }
  }

  static std::string expand(std::string text, const std::map<std::string, std::string>& vars) {
    static const std::regex kVar(R"(\$\{([A-Za-z0-9_]+)\})");
    std::smatch m;
    std::string out;
    // Goes from left to right and does not scan an inserted value again: with A as /r, ${A}/x
    // becomes /r/x. An unknown variable stays as written, which tells sourceFolder() that the
    // folder cannot be resolved.
    while (std::regex_search(text, m, kVar)) {
      const std::string name = m[1];
      auto found = vars.find(name);
      out += m.prefix().str();
      out += found != vars.end() ? found->second : m[0].str();
      // m refers into text, so text may change only after the name, prefix and match are copied.
      text = m.suffix().str();
    }
    return out + text;
  }

  // The folder inside the source tree an argument names, if it names one.
  std::optional<fs::path> sourceFolder(std::string arg, const fs::path& dir,
                                       const std::map<std::string, std::string>& vars) const {
    static const std::regex kBuildInterface(R"(^\$<BUILD_INTERFACE:(.*)>$)");
    std::smatch m;
    if (std::regex_match(arg, m, kBuildInterface)) arg = m[1];
    if (startsWith(arg, "$<")) return std::nullopt;  // install-side or conditional: no source folder
    arg = expand(arg, vars);
    if (arg.find("${") != std::string::npos || arg.empty()) return std::nullopt;  // packages, build folder
    fs::path p = fs::path(arg).is_absolute() ? fs::path(arg) : dir / arg;
    p = p.lexically_normal();
    // Drops a trailing slash, so that /r/engine/ and /r/engine give the same path.
    if (p.has_filename() == false) p = p.parent_path();
    const fs::path rel = p.lexically_relative(root_);
    // With the root /r, /r/engine gives engine, while /usr/include gives ../usr/include and so
    // lies outside.
    if (rel.empty() || startsWith(rel.generic_string(), "..")) return std::nullopt;
    // For the root the result must be root_ itself, since checkFile compares with it and root_ /
    // "." would be unequal.
    return rel == "." ? root_ : root_ / rel;
  }

  fs::path root_;
  // Reads root_, which must stay declared above it, as members are initialised in the order of
  // their declaration.
  std::map<std::string, std::string> projectVars_ = {{"CMAKE_SOURCE_DIR", root_.string()},
                                                     {"PROJECT_SOURCE_DIR", root_.string()}};
  Scan scan_;
};

}  // namespace

Scan checkIncludes(const fs::path& root) { return IncludeChecker(root).run(); }

Scan checkIncludeFolders(const fs::path& root) { return FolderChecker(root).run(); }

std::string describe(const Violation& v) {
  return v.file + ":" + std::to_string(v.line) + ": " + v.what + ": " + v.rule;
}

}  // namespace layering
