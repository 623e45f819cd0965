/*
 * Reads the target folder and language number from the install key, asks for a Yes, then changes
 * the target in a fixed order: settings deleted, main installer, language installer. Nothing in
 * the target is touched before the Yes. Each installer is a child process that runs to its end
 * before the next step, and the first failed one stops the launcher after runStep has shown its
 * box. There is no rollback, so a failed installer leaves the settings deleted. No state is kept
 * between calls.
 */
#include "PatchLauncher.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace patch {

namespace {

struct Language {
  const char* section;    // of launcher.ini
  const char* installer;  // the language variant of fixdata
};
// The position is the number stored in the install key, so the order must stay: "1" picks German
// and fixdataG.exe.
constexpr Language kLanguages[] = {
    {"English", "fixdataE.exe"},
    {"German", "fixdataG.exe"},
    {"French", "fixdataF.exe"},
};
constexpr int kLanguageCount = sizeof kLanguages / sizeof kLanguages[0];

struct InstallKey {
  std::string target;
  int language = -1;  // outside 0-2 when the value names no known language
};

// getcwd allocates the buffer here, hence the free, which also accepts the null of a failed call.
std::string currentDirectory() {
  char* cwd = getcwd(nullptr, 0);
  std::string dir = cwd ? cwd : ".";
  std::free(cwd);
  return dir;
}

// False when either value is missing, which stops the launcher. An unknown language still returns
// true, with language -1.
bool readInstallKey(InstallKey* key) {
  std::string language;
  if (!plat::registryReadString(plat::kInstallKey, "Target", key->target) ||
      !plat::registryReadString(plat::kInstallKey, "Language", language))
    return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would spoil
  // the test below.
  errno = 0;
  const long value = std::strtol(language.c_str(), &end, 10);
  // The whole text must be a number: "2" passes, while "", "1x" and an overflowing value give -1.
  const bool number = end != language.c_str() && *end == 0 && errno == 0;
  key->language = number && value >= 0 && value < kLanguageCount ? static_cast<int>(value) : -1;
  if (key->language < 0)
    std::fprintf(stderr, "patchstart: Language \"%s\" is not 0, 1 or 2: default texts, no language installer\n",
                 language.c_str());
  return true;
}

// A launcher.ini text of any length.
std::string iniText(const char* section, const char* key, const std::string& file) {
  // A result that fills the buffer may be cut, so the read is repeated with four times the room: a
  // text of 255 characters is read again with 1024. Growth ends at 16 MB.
  for (size_t size = 256;; size *= 4) {
    std::string buf(size, '\0');
    const size_t n = plat::iniGetString(section, key, kDefaultText, buf.data(), size, file.c_str());
    if (n + 1 < size || size >= (size_t{1} << 24)) return buf.substr(0, n);
  }
}

// A file that is already gone is fine. Other errors are only written to stderr, and the patch goes
// on.
void removeDisplaySettings(const std::string& target) {
  const std::string file = plat::resolvePath(target + "\\data\\setting.hal");
  if (std::remove(file.c_str()) != 0 && errno != ENOENT)
    std::fprintf(stderr, "patchstart: %s: %s\n", file.c_str(), std::strerror(errno));
}

// "fixdataG.exe" is the program fixdataG here.
std::string programName(const char* systemName) {
  // Drops the last four characters unchecked, so the name must end in a three-letter extension.
  const std::string name = systemName;
  return name.substr(0, name.size() - 4);
}

// An installer of the patch in the launcher's folder (found without regard to
// case); empty when it is not there.
std::string installerFile(const std::string& folder, const char* systemName) {
  const std::string file = plat::resolvePath(folder + "\\" + programName(systemName));
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return {};
  std::fclose(f);
  return file;
}

// Runs one installer to its end; a step that cannot start or ends with an
// error is reported in a box naming it.
bool runStep(const std::string& step, const std::string& file, const std::string& target) {
  std::string failure;
  if (file.empty()) {
    failure = step + " was not found beside the patch launcher.";
  } else {
    const plat::ProcessResult r = plat::runProgram({file, "/auto", target});
    if (!r.started)
      failure = step + " could not be started: " + r.error;
    else if (r.exitCode != 0)
      failure = step + " failed with exit code " + std::to_string(r.exitCode) + ".";
    else if (!r.error.empty())
      failure = step + " failed: " + r.error + ".";
  }
  if (failure.empty()) return true;
  std::fprintf(stderr, "patchstart: %s\n", failure.c_str());
  plat::messageBox(("The patch was not completed: " + failure).c_str(), kCaption, plat::BoxButtons::Ok);
  return false;
}

}  // namespace

int RunPatchLauncher() {
  const std::string folder = currentDirectory();

  InstallKey key;
  if (!readInstallKey(&key)) {
    plat::messageBox(kNotFound, kCaption, plat::BoxButtons::Ok);
    return 0;
  }
  const Language* language = key.language >= 0 ? &kLanguages[key.language] : nullptr;

  const std::string ini = folder + "\\" + kIniName;
  std::string done = kDefaultText, install = kDefaultText;
  if (language) {
    done = iniText(language->section, "Done", ini);
    install = iniText(language->section, "Install", ini);
  }
  // Without the file or the key the default 1 applies, so the settings are deleted.
  const bool removeSettings = plat::iniGetInt("Misc", "RemoveSettingHal", 1, ini.c_str()) != 0;

  const std::string question = install + " \xB4" + key.target + "\xB4";
  if (plat::messageBox(question.c_str(), kCaption, plat::BoxButtons::YesNo) != plat::kIdYes) return 0;

  if (removeSettings) removeDisplaySettings(key.target);
  if (!runStep("fixdata", installerFile(folder, "fixdata.exe"), key.target)) return 0;
  if (language) {
    const std::string variant = installerFile(folder, language->installer);
    // A missing language installer is no failure: the patch has no such part.
    if (!variant.empty() && !runStep(programName(language->installer), variant, key.target)) return 0;
  }
  plat::messageBox(done.c_str(), kCaption, plat::BoxButtons::Ok);
  return 1;
}

}  // namespace patch
