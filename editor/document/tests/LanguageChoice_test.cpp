/*
 * Checks how a scenario's path and the text files beside it settle which language file the
 * document uses. ChooseLanguageFile stores the outcome in ScenarioDocument.Language, takes a
 * callback that picks from the offered languages, and is run here for loading (false) and for
 * saving (true).
 */
#include "editor/document/LanguageChoice.h"

#include <gtest/gtest.h>

#include "editor/document/tests/DocumentTestEnv.h"

namespace scn::test {
namespace {

using LanguageChoiceTest = DocumentTest;

// A file part without a dot gives an empty base even when a folder name has one:
// "/data/v1.2/Scen1" must not be cut to "/data/v1".
TEST_F(LanguageChoiceTest, TheBaseIsCutAtTheFilePartsFirstDot) {
  struct Case {
    const char *file, *base;
  } cases[] = {
      {"Scen1.scn", "Scen1"},
      {"/data/v1.2/Scen1.scn", "/data/v1.2/Scen1"},
      {"C:\\maps.old\\a.b.scn", "C:\\maps.old\\a"},
      {"/data/v1.2/Scen1", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageBase(c.file), c.base) << c.file;
}

TEST_F(LanguageChoiceTest, LoadingTakesTheOnlyFileWithoutAsking) {
  WriteText("ScenGerman.txt", "x");
  int asked = 0;
  bool load = false;
  // The callback would answer 0 while the file present is language 1, so an unwanted call shows in
  // both the counter and CurrentLanguage.
  ASSERT_TRUE(ChooseLanguageFile(Path("Scen.scn"), false, [&](const LanguageOffer&) { return ++asked, 0; }, &load));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(load);
  EXPECT_EQ(ScenarioDocument.Language.CurrentLanguage, 1);
  EXPECT_EQ(ScenarioDocument.Language.LanguageFileName, Path("ScenGerman.txt"));
}

TEST_F(LanguageChoiceTest, WithoutAFileTheNameIsADash) {
  // Starts as true so that the false checked below must come from the call.
  bool load = true;
  ASSERT_TRUE(ChooseLanguageFile(Path("Scen.scn"), false, nullptr, &load));
  EXPECT_FALSE(load);
  EXPECT_EQ(ScenarioDocument.Language.LanguageFileName, "-");
  EXPECT_EQ(ScenarioDocument.Language.CurrentLanguage, -1);
}

TEST_F(LanguageChoiceTest, SavingOffersBothAndPreselectsTheShownLanguage) {
  ScenarioDocument.Language.LanguageField = "German";
  LanguageOffer offer = OfferLanguages(Path("Scen.scn"), true, "German");
  EXPECT_EQ(offer.Languages, (std::vector<int>{0, 1}));
  EXPECT_EQ(offer.Chosen, 1);
  int preselected = -1;
  ASSERT_TRUE(ChooseLanguageFile(Path("Scen.scn"), true, [&](const LanguageOffer& o) {
    preselected = o.Chosen;
    return o.Chosen;
  }));
  EXPECT_EQ(preselected, 1);
  EXPECT_EQ(ScenarioDocument.Language.LanguageFileName, Path("ScenGerman.txt"));
  // Cancelling changes nothing.
  EXPECT_FALSE(ChooseLanguageFile(Path("Other.scn"), true, [](const LanguageOffer&) { return -1; }));
  EXPECT_EQ(ScenarioDocument.Language.LanguageFileName, Path("ScenGerman.txt"));
}

}  // namespace
}  // namespace scn::test
