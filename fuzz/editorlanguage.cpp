// The editor's language file: load, save, load the saved file again. The
// texts and the scenario name must come back as they were loaded; a save
// that is refused must leave no file.
//   input: a language text file
#include <filesystem>

#include "FuzzSupport.h"
#include "editor/document/ScenarioDocument.h"

namespace {

struct Texts {
  std::string name;
  std::array<scn::TTextPair, scn::TextCount> texts;
  bool operator==(const Texts& o) const {
    if (name != o.name) return false;
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i].German != o.texts[i].German || texts[i].Allied != o.texts[i].Allied) return false;
    return true;
  }
};

// A CR inside a line is a line break to a memo; the writer keeps the line
// whole by turning it into a blank.
std::vector<std::string> asWritten(std::vector<std::string> lines) {
  for (std::string& line : lines)
    for (char& c : line)
      if (c == '\r' || c == '\n') c = ' ';
  return lines;
}

Texts current(bool written) {
  Texts t{scn::ScenarioDocument.Settings.ScenarioName, scn::ScenarioDocument.Language.Texts};
  if (written)
    for (auto& pair : t.texts) pair = {asWritten(pair.German), asWritten(pair.Allied)};
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write("in.txt", std::string_view(reinterpret_cast<const char*>(data), size));
  scratch.remove("a.txt");
  scn::ResetDocument();
  if (!scn::LoadLanguage(scratch.path("in.txt"))) fuzz::fail("an existing language file is not read");
  const Texts loaded = current(true);
  if (!scn::SaveLanguage(scratch.path("a.txt"))) {
    if (std::filesystem::exists(scratch.path("a.txt"))) fuzz::fail("a refused language save wrote a file");
    return 0;
  }
  scn::ResetDocument();
  if (!scn::LoadLanguage(scratch.path("a.txt"))) fuzz::fail("a saved language file is not read");
  const Texts reread = current(false);
  // The name goes through the chunk writer, which reports what it had to change.
  scn::ChunkWriter nameLine;
  nameLine.Key("Name", loaded.name);
  if (nameLine.Changes().empty() && reread.name != loaded.name)
    fuzz::fail("the scenario name of a saved language file does not read back unchanged",
               "\"" + loaded.name + "\" became \"" + reread.name + "\"");
  Texts texts = reread;
  texts.name = loaded.name;
  if (!(texts == loaded)) fuzz::fail("the texts of a saved language file do not read back unchanged");
  return 0;
}
