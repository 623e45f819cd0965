// The message list the editor appends to the language text file is what the
// AI library's language reader takes as the scenario's game messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ai/core/coMyGlobals.h"
#include "ai/tests/AITestEnv.h"
#include "ai/world/Language.h"
#include "editor/document/MessageList.h"
#include "editor/document/ScenarioDocument.h"
#include "platform/Platform.h"

namespace {

// Runs the editor's message list and the AI library's reader in one process on one temporary
// folder. The list and the document are global, so they are reset both before and after the test.
struct MessagesReadByAI : testing::Test {
  AITestEnv env;
  void SetUp() override {
    setenv("BRANNOCH_REGISTRY", (env.root / "registry.ini").c_str(), 1);
    InitAllocTracer(env.target.c_str());
    scn::ResetDocument();
    scn::MessageList() = scn::MessageListState{};
    scn::UseMessageListServices();
    // Answers message boxes with 1 at once, so that no box waits for a user.
    plat::setMessageBoxHandler([](const char*, const char*) { return 1; });
  }
  void TearDown() override {
    ShutDownLanguage();
    scn::MessageList() = scn::MessageListState{};
    scn::ResetDocument();
    plat::setMessageBoxHandler(nullptr);
    unsetenv("BRANNOCH_REGISTRY");
  }
};

TEST_F(MessagesReadByAI, TheEditorsListIsTheScenariosMessages) {
  scn::MessageWindow w;
  w.OpenEditor();
  ASSERT_TRUE(w.AddMessage("Enemy armour at the bridge"));
  ASSERT_TRUE(w.AddMessage("Hold: reinforcements are coming"));
  ASSERT_TRUE(w.AddMessage(std::string(249, 'z')));
  std::filesystem::create_directories(env.target / "Scenario");
  ASSERT_TRUE(scn::SaveLanguage((env.target / "Scenario" / "TEnglish.txt").string()));
  // The general language file has an empty message chunk, so the texts read back come from the
  // scenario's file.
  AITestEnv::write(env.target / "DATA" / "GEnglish.txt", "[Messages]\n[ChunkEnd]\n");
  // Three added messages plus entry 0, which stands for no message; the added ones therefore start
  // at 1.
  EXPECT_EQ(LoadLanguage("T", "G", 0), 4);
  EXPECT_STREQ(GetMsgString(0), "---- No Message ----");
  EXPECT_STREQ(GetMsgString(1), "Enemy armour at the bridge");
  EXPECT_STREQ(GetMsgString(2), "Hold: reinforcements are coming");
  // Must stop the test on null, as building a std::string from a null pointer is undefined.
  ASSERT_NE(GetMsgString(3), nullptr);
  EXPECT_EQ(std::string(GetMsgString(3)), std::string(249, 'z'));
}

}  // namespace
