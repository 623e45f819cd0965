// Project file (.qxp), text, one line each:
//   1 "[OstrelProject]"  2 landscape layers (.scp)  3 generator settings (.mgs)
//   4 object blocks (.obs)  5 scenario (.scn)  6 texture set (.txs)  7 height map (.bmp)
// Paths lower-cased; relative to the editor folder (starting "\") when inside it.
#include "ProjectFiles.h"

#include <filesystem>
#include <fstream>

#include "Generator.h"
#include "LandscapeCommon.h"
#include "LoadLandscape.h"
#include "ObjBlkUnit.h"
#include "TexturSelektor.h"
#include "Theatre.h"
#include "editor/document/FileNames.h"
#include "editor/document/ScenarioDocument.h"

namespace land {

// The test run shares this state: it swaps the names for temporary ones while it runs, and it
// clears projectLoaded once it has read it.
ProjectState g_projectState;
ProjectHooks g_projectHooks;

namespace {

namespace fs = std::filesystem;

constexpr const char* kProjectHead = "[OstrelProject]";

std::string BackupFolder() { return g_folders.editorDir + "\\EditDirs\\ScnEdDat\\Backup\\"; }

// A folder, or a path that can't be queried, counts as missing; the error code keeps the query
// from throwing.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(SysPath(path), ec);
}

// Text made of blanks alone gives an empty string.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void SetCaption() {
  if (g_projectHooks.setCaption) g_projectHooks.setCaption(g_projectState.projectName);
}

void Progress(const std::string& label, int position) {
  if (g_projectHooks.progress) g_projectHooks.progress(label, position);
}

// The extension test the savers and openers make: on the file part only, so
// a folder named "x.scn" does not make every file in it a scenario.
std::string KindOf(const std::string& name) {
  const std::string file = Lower(FilePart(name));
  // The first match in this order wins, and the extension may stand anywhere in the file part:
  // "town.scn.bmp" is a scenario.
  for (const char* ext : {".scn", ".scp", ".mgs", ".obs", ".qxp", ".txs", ".bmp"})
    if (Contains(file, ext)) return ext;
  return {};
}

// With a valid language the text file takes the project's base name. Without one the choice is
// made from scenarioName, which the scenario save has already moved to the new name when it
// succeeded.
bool SaveLanguageFor(const std::string& base) {
  auto& lang = scn::ScenarioDocument.Language;
  if (lang.CurrentLanguage < 0 || lang.CurrentLanguage >= static_cast<int>(scn::LanguageNames.size())) {
    if (!ChooseLanguageFile(g_projectState.scenarioName, true)) return true;  // no language: nothing to write
  } else {
    lang.LanguageFileName = base + scn::LanguageNames[static_cast<size_t>(lang.CurrentLanguage)] + ".txt";
  }
  return scn::SaveLanguage(lang.LanguageFileName);
}

}  // namespace

// Every path that returns true leaves a language index and file name that belong together. Closing
// the window returns false before either is touched, so the previous language stays in force.
bool ChooseLanguageFile(const std::string& scenarioFile, bool saving) {
  auto& lang = scn::ScenarioDocument.Language;
  const std::string base = scn::CutAtFirstDot(scenarioFile);
  std::vector<int> offered;
  int preselected = -1;
  for (int i = 0; i < static_cast<int>(scn::LanguageNames.size()); ++i) {
    const std::string name = scn::LanguageNames[static_cast<size_t>(i)];
    // Saving may create a new file, so all languages are offered then; loading offers those whose
    // file is there.
    if (!saving && !Exists(base + name + ".txt")) continue;
    if (name == lang.LanguageField && preselected < 0) preselected = i;
    offered.push_back(i);
  }
  // Index -1 with the name "-" stands for no language, and callers test for the negative index
  // before using it to look up a name.
  if (offered.empty()) {
    lang.LanguageFileName = "-";
    lang.CurrentLanguage = -1;
    return true;
  }
  if (preselected < 0) preselected = offered[0];
  int chosen = preselected;
  // The window is asked only when there are at least two offers; a single one is taken without
  // asking. The answer is checked against the list of names because it is used as an index below.
  if (offered.size() > 1 && g_projectHooks.pickLanguage) {
    chosen = g_projectHooks.pickLanguage(offered, preselected);
    if (chosen < 0 || chosen >= static_cast<int>(scn::LanguageNames.size())) return false;
  }
  lang.CurrentLanguage = chosen;
  lang.LanguageFileName = base + scn::LanguageNames[static_cast<size_t>(chosen)] + ".txt";
  return true;
}

std::string FilePart(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The digit replaces the first letter of the extension: generation 1 of "town.scn" is "town.1cn".
// Names without an extension still get one, so "town" and "town." both become "town.1". Generation
// must be a single digit. The folder does not enter the name, so files of the same name from
// different folders share their generations.
std::string BackupName(const std::string& file, int generation) {
  std::string part = Lower(FilePart(file));
  const char digit = static_cast<char>('0' + generation);
  size_t dot = part.rfind('.');
  if (dot == std::string::npos) part += std::string(".") + digit;
  else if (dot + 1 < part.size()) part[dot + 1] = digit;
  else part += digit;
  return BackupFolder() + part;
}

bool BackUpFile(const std::string& file) {
  if (!Exists(file)) return true;
  std::error_code ec;
  fs::create_directories(SysPath(BackupFolder()), ec);
  fs::remove(SysPath(BackupName(file, 5)), ec);
  // Runs from the oldest down, so each name is free before the next file moves into it: 4 becomes
  // 5, then 3 becomes 4, and last 1 becomes 2. Counting upwards would push one file through all
  // the names.
  for (int g = 4; g >= 1; --g) {
    const std::string from = SysPath(BackupName(file, g));
    if (fs::exists(from, ec)) fs::rename(from, SysPath(BackupName(file, g + 1)), ec);
  }
  // Copied beside, then renamed: a half-written copy never stands as generation 1.
  const std::string target = SysPath(BackupName(file, 1));
  const std::string temp = target + ".tmp~";
  // Errors from making the folder and shifting are forgotten here; only the copy and its rename
  // decide whether the backup succeeded.
  ec.clear();
  fs::copy_file(SysPath(file), temp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    ShowBox(Format("Can\xb4t back up %s to %s", file.c_str(), target.c_str()), "SaveByExtension");
    return false;
  }
  return true;
}

bool SaveByExtension(const std::string& name) {
  if (!BackUpFile(name)) return false;
  const std::string kind = KindOf(name);
  bool ok = true;
  bool boxShown = false;
  if (kind == ".scn") {
    ok = scn::SaveScenario(name);
    boxShown = true;  // the scenario writer says why itself
    if (ok) {
      // The name changes only after a successful write, so a failed save leaves the document tied
      // to its former file.
      g_projectState.scenarioName = name;
      RefreshProject();
      RedrawMap(0);
      scn::ScenarioDocument.ScenarioChanged = false;
    }
  } else if (kind == ".scp") {
    ok = SaveLayers(name) == 1;
    RedrawMap(0);
  } else if (kind == ".mgs") {
    ok = SaveMapGenSettings(name) == 1;
  } else if (kind == ".obs") {
    ok = g_objBlkForm.SaveObjectBlocks(name) == 1;
  } else if (kind == ".qxp") {
    // SaveProject calls back into this function once for each part. That goes one level deep,
    // since the part extensions never resolve to .qxp.
    ok = SaveProject(name);
    boxShown = true;
  }
  if (!ok && !boxShown) ShowBox(Format("Can\xb4t save %s", name.c_str()), "SaveByExtension");
  SetCaption();
  return ok;
}

bool OpenByExtension(const std::string& name) {
  const std::string kind = KindOf(name);
  auto& doc = scn::ScenarioDocument;
  bool ok = true;
  if (kind == ".scn") {
    // Asked before anything is changed, so closing the language window leaves the open scenario
    // and its name as they were.
    if (!ChooseLanguageFile(name, false)) return false;
    g_projectState.scenarioName = name;
    RefreshProject();
    scn::LoadLanguage(doc.Language.LanguageFileName);
    ok = scn::LoadCombatGroups(name);
    // The snapshot follows the load, so that it is taken with the new scenario in place.
    if (g_projectHooks.undoSnapshot) g_projectHooks.undoSnapshot();
    RedrawMap(0);
    g_projectState.partOpened = true;
    doc.ScenarioChanged = false;
  } else if (kind == ".mgs") {
    ok = LoadMapGenSettings(name) == 1;
    g_projectState.partOpened = true;
    MapGenSettingsChanged = false;
  } else if (kind == ".txs") {
    ok = LoadTextureSet(name) == 1;
    RedrawMap(0);
    g_projectState.partOpened = true;
    // A new texture set marks the three layers as changed, which makes the next test run rebuild
    // its landscape data.
    Layer0.changed = Layer1.changed = Layer2.changed = 1;
  } else if (kind == ".bmp") {
    LoadHeightmap(name);
    g_projectState.partOpened = true;
  } else if (kind == ".scp") {
    ok = LoadLayers(name) == 1;
    RedrawMap(0);
    g_projectState.partOpened = true;
    // The layers have just come from their file, so no layer counts as changed.
    for (auto& layer : Layers) layer.changed = 0;
  } else if (kind == ".obs") {
    ok = g_objBlkForm.LoadObjectBlocks(name) == 1;
    g_projectState.partOpened = true;
    ObjectBlocksChanged = false;
    // The block flag is cleared, but layer 3 is marked, so the test run still rebuilds after new
    // object blocks are opened.
    Layer3.changed = 1;
  } else if (kind == ".qxp") {
    ok = LoadProject(name);
    g_projectState.partOpened = false;
  } else {
    // Unlike saving, opening an unknown kind is a failure.
    ok = false;
  }
  SetCaption();
  return ok;
}

std::string MakeRelativePath(const std::string& path) {
  // Either separator may come in (file dialogs give "/"); inside the editor
  // folder the rest is written with "\", so a relative line always starts
  // with "\" and a whole path of this system with "/".
  auto backslashed = [](std::string s) {
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  };
  const std::string dir = backslashed(Lower(g_folders.editorDir));
  const std::string p = Lower(path);
  const std::string b = backslashed(p);
  // The character after the folder must be a separator, or the path must end there. With the
  // editor in "c:\ostrel", "C:/Ostrel/Projects/a.scn" becomes "\projects\a.scn", while
  // "c:\ostrel2\a.scn" is returned whole.
  if (!dir.empty() && b.compare(0, dir.size(), dir) == 0 && (b.size() == dir.size() || b[dir.size()] == '\\'))
    return b.substr(dir.size());
  return p;
}

bool SaveProject(const std::string& fileName) {
  const std::string lower = Lower(fileName);
  const size_t cut = lower.rfind(".qxp");
  std::string base = lower;
  // A ".qxp" found in a folder name doesn't count as the extension. After the box, the whole name
  // serves as the base.
  if (cut == std::string::npos || cut < lower.size() - FilePart(lower).size())
    ShowBox("TProjectForm::SaveProject", "c==NULL");
  else
    base = lower.substr(0, cut);
  g_projectState.projectName = fileName;

  std::string text = std::string(kProjectHead) + "\n";
  bool ok = true;
  const struct {
    const char* ext;
    const std::string* path;
  } parts[] = {{".SCP", &g_project.scpPath},
               {".MGS", &g_project.mgsPath},
               {".OBS", &g_project.obsPath},
               {".SCN", &g_projectState.scenarioName}};
  for (const auto& part : parts) {
    // The call stands before "&& ok" so that the remaining parts are still saved after one has
    // failed.
    ok = SaveByExtension(base + part.ext) && ok;
    text += MakeRelativePath(*part.path) + "\n";
  }
  ok = SaveLanguageFor(base) && ok;
  // The texture set and the height map are only referred to; saving a project does not write them.
  text += MakeRelativePath(g_project.txsPath) + "\n";
  text += MakeRelativePath(g_project.bmpPath) + "\n";
  if (!ok) {
    ShowBox(Format("The project %s was not saved: a part could not be written", fileName.c_str()),
            "TProjectForm::SaveProject");
    return false;
  }
  scn::ScenarioDocument.ScenarioChanged = false;
  if (!WriteFileReplacing(fileName, text.data(), text.size())) {
    ShowBox(Format("Can\xb4t write %s", fileName.c_str()), "TProjectForm::SaveProject");
    return false;
  }
  RefreshProject();
  return true;
}

bool LoadProject(const std::string& fileName) {
  std::ifstream in(SysPath(fileName), std::ios::binary);
  std::string line;
  // Only the start of the line is compared, so a carriage return or other text after the head does
  // no harm.
  if (!in || !std::getline(in, line) || line.rfind(kProjectHead, 0) != 0) {
    ShowBox("Invalid QXP File", "Invalid QXP File");
    return false;
  }
  std::string lines[6];
  for (std::string& l : lines) {
    // Missing lines at the end of a short file become empty paths instead of a refusal.
    if (!std::getline(in, l)) l.clear();
    if (!l.empty() && l.back() == '\r') l.pop_back();
  }
  in.close();
  enum { kScp, kMgs, kObs, kScn, kTxs, kBmp };
  const std::string setName = Lower(g_theatre.textureSetName);
  // Asked before any state is changed, so cancelling keeps the current project intact.
  if (!Contains(Lower(lines[kTxs]), setName) &&
      !AskOkCancel(Format("Wrong Campaign (TextureSet)\n%s instead of %s.txs", lines[kTxs].c_str(),
                          g_theatre.textureSetName.c_str()),
                   "LoadProject"))
    return false;
  // PlanTestRun reads this flag and then treats everything as modified.
  g_projectState.projectLoaded = true;

  const std::string& dir = g_folders.editorDir;
  std::string paths[6];
  for (int i = 0; i < 6; ++i) {
    const std::string l = Trim(lines[i]);
    // A line without the leading "\" is a path outside the editor folder, written whole.
    std::string joined = !l.empty() && l[0] != '\\' ? l : dir + l;
    // The first four parts must lie in a path that contains the theatre's key; if not, only the
    // file name is kept and looked for in the theatre's own project folder. Texture set and height
    // map are used as written.
    if (i <= kScn) {
      joined = Lower(joined);
      if (!Contains(joined, Lower(g_theatre.projectKey)))
        joined = dir + "\\Projects\\" + g_theatre.projectFolder + "\\" + FilePart(l);
    }
    paths[i] = joined;
  }
  g_projectState.scenarioName = paths[kScn];
  g_projectState.projectName = fileName;

  // An empty texture set or height map line joins to the bare editor folder, which is no longer
  // than itself, so that part is skipped.
  auto present = [&](int i) { return paths[i].size() > dir.size(); };
  Progress("Map Generator Settings", 0);
  if (present(kMgs)) LoadMapGenSettings(paths[kMgs]);
  MapGenSettingsChanged = false;
  Progress("Object Blocks", 1);
  if (present(kObs)) g_objBlkForm.LoadObjectBlocks(paths[kObs]);
  ObjectBlocksChanged = false;
  Progress("Texture Set", 2);
  if (present(kTxs)) LoadTextureSet(paths[kTxs]);
  Progress("Height Map", 3);
  if (present(kBmp)) LoadHeightmap(paths[kBmp]);
  Progress("Landscape Textures", 4);
  if (present(kScp)) LoadLayers(paths[kScp]);
  Progress("Scenario Data", 5);
  if (present(kScn)) {
    // Closing the language window stops here with the other parts already loaded, and the progress
    // window has to be hidden on this way out as well.
    if (!ChooseLanguageFile(paths[kScn], false)) {
      Progress("", -1);
      return false;
    }
    RefreshProject();
    auto& doc = scn::ScenarioDocument;
    scn::LoadLanguage(doc.Language.LanguageFileName);
    scn::LoadCombatGroups(paths[kScn]);
    if (g_projectHooks.undoSnapshot) g_projectHooks.undoSnapshot();
    if (g_projectHooks.setCaption) g_projectHooks.setCaption(paths[kScn]);
    doc.ScenarioChanged = false;
  }
  Progress("", -1);
  RedrawMap(0);
  return true;
}

}  // namespace land
