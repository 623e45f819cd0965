// Which language text file belongs to a scenario file: the languages on offer
// (all when saving, those whose file exists when loading), the preselected
// one, and the choice taken.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace scn {

// The scenario file name up to the first "." of its file part (a dot in a
// folder name does not count); empty when the file part has none.
std::string LanguageBase(const std::string& scenarioFile);

struct LanguageOffer {
  std::string Base;
  std::vector<int> Languages;  // indices into LanguageNames, in that order
  int Chosen = 0;              // the preselected entry
};
// The entries; the one named like the language field is preselected.
LanguageOffer OfferLanguages(const std::string& scenarioFile, bool saving, const std::string& languageField);

// Asks the designer for an entry of the offer (index, or -1 when cancelled).
using LanguageChooser = std::function<int(const LanguageOffer& offer)>;
// Chooses the language file: none on offer gives "-" and true; one is taken
// without asking; more ask the chooser. Sets CurrentLanguage and
// LanguageFileName; false (nothing changed) when cancelled. loadEnabled says
// whether "Load Language" is enabled afterwards.
bool ChooseLanguageFile(const std::string& scenarioFile, bool saving, const LanguageChooser& chooser,
                        bool* loadEnabled = nullptr);

}  // namespace scn
