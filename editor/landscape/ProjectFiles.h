// Projects and backups: saving and opening the scenario's parts by file
// extension, the five-generation backups every save makes, the .qxp project
// file that names the six parts, and the language file that goes with a
// scenario file.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace land {

struct ProjectState {
  std::string projectName;   // the .qxp; the main window's caption
  std::string scenarioName;  // the .scn
  bool projectLoaded = false;  // the next test run treats everything as modified
  bool partOpened = false;     // a single part was opened since the last project
};
extern ProjectState g_projectState;

// Answers the project code asks of the windows; unset hooks take defaults.
struct ProjectHooks {
  // The language window with two offers (language indices); returns the
  // chosen index, -1 when closed. Unset: the preselected one.
  std::function<int(const std::vector<int>& offered, int preselected)> pickLanguage;
  std::function<void()> undoSnapshot;
  std::function<void(const std::string& caption)> setCaption;
  // The progress window: a label and a position of 6; position -1 hides it.
  std::function<void(const std::string& label, int position)> progress;
};
extern ProjectHooks g_projectHooks;

// The text file of a scenario's language: for saving any language, for
// loading one whose file exists. False when the designer closed the choice.
// Without any file to load: "-" and no language.
bool ChooseLanguageFile(const std::string& scenarioFile, bool saving);

// The file part of a path ("\" and "/" separate).
std::string FilePart(const std::string& path);
// Generation 1-5 of a file's backup: "<editor>\EditDirs\ScnEdDat\Backup\town.1cn".
std::string BackupName(const std::string& file, int generation);
// Shifts the generations and copies the existing file to generation 1;
// true when there was nothing to keep or it was kept.
bool BackUpFile(const std::string& file);

// Backs the file up, then saves the part its extension names. False (with a
// box) when the backup or the save failed; the old file is then unchanged.
bool SaveByExtension(const std::string& name);
// Opens the part its extension names.
bool OpenByExtension(const std::string& name);

// Saves every part under the project's base name and writes the project
// file; false (with a box, the old project file kept) when a part failed.
bool SaveProject(const std::string& fileName);
// Reads a project file and loads its parts; false when it was refused.
bool LoadProject(const std::string& fileName);
// A path as the project file holds it: lower-cased, relative to the editor
// folder when inside it (then starting with "\").
std::string MakeRelativePath(const std::string& path);

}  // namespace land
