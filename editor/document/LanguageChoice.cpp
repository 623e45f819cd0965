// The language chooser's rules.
#include "LanguageChoice.h"

#include <filesystem>

#include "ScenarioDocument.h"

namespace scn {

// Works out the language text file of a scenario as base, language name and ".txt".
// ChooseLanguageFile runs the whole way: it collects the offer, asks only when more than one entry
// is left, and then stores the result in the document.
std::string LanguageBase(const std::string& scenarioFile) {
  size_t slash = scenarioFile.find_last_of("/\\");
  size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = scenarioFile.find('.', fileStart);
  return dot == std::string::npos ? std::string() : scenarioFile.substr(0, dot);
}

LanguageOffer OfferLanguages(const std::string& scenarioFile, bool saving, const std::string& languageField) {
  LanguageOffer offer;
  offer.Base = LanguageBase(scenarioFile);
  offer.Chosen = 0;
  for (int i = 0; i < static_cast<int>(LanguageNames.size()); ++i) {
    std::string file = offer.Base + LanguageNames[static_cast<size_t>(i)] + ".txt";
    std::error_code ec;
    if (!saving && !std::filesystem::is_regular_file(file, ec)) continue;
    // Chosen is a position in the offer, not in LanguageNames; the size before the push is the
    // place this entry gets. If only entries 1 and 3 have files and the field names entry 3,
    // Chosen is 1.
    if (languageField == LanguageNames[static_cast<size_t>(i)]) offer.Chosen = static_cast<int>(offer.Languages.size());
    offer.Languages.push_back(i);
  }
  return offer;
}

bool ChooseLanguageFile(const std::string& scenarioFile, bool saving, const LanguageChooser& chooser,
                        bool* loadEnabled) {
  auto& lang = ScenarioDocument.Language;
  LanguageOffer offer = OfferLanguages(scenarioFile, saving, lang.LanguageField);
  if (offer.Languages.empty()) {
    lang.LanguageFileName = "-";
    lang.CurrentLanguage = -1;
    if (loadEnabled) *loadEnabled = false;
    return true;
  }
  int entry = offer.Chosen;
  if (offer.Languages.size() > 1) {
    // A missing chooser counts as cancelled. The document is written only below this test, so a
    // cancelled choice leaves it alone.
    entry = chooser ? chooser(offer) : -1;
    if (entry < 0 || entry >= static_cast<int>(offer.Languages.size())) return false;
  }
  int language = offer.Languages[static_cast<size_t>(entry)];
  lang.CurrentLanguage = language;
  lang.LanguageFileName = offer.Base + LanguageNames[static_cast<size_t>(language)] + ".txt";
  if (loadEnabled) *loadEnabled = true;
  return true;
}

}  // namespace scn
