/*
 * Checks which answer a message box gives and what it shows, first without a display, where the
 * answer comes from an environment variable and the text goes to stderr, then with a handler and
 * observer installed. A last test sends strings of several lengths through the registry store.
 * Environment changes are undone at scope end by a small guard, while the handler and observer are
 * process-wide and must be cleared by hand.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

using plat::BoxButtons;

namespace {

// Sets or clears an environment variable for one scope, then restores it.
struct EnvValue {
  std::string name;
  // Kept apart from previous, because a variable set to an empty string must not be restored as
  // unset.
  bool had;
  std::string previous;
  EnvValue(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr) {
    // Copied before setenv runs, since that call may invalidate the pointer from getenv.
    if (had) previous = std::getenv(n);
    if (value) setenv(n, value, 1);
    else unsetenv(n);
  }
  ~EnvValue() {
    if (had) setenv(name.c_str(), previous.c_str(), 1);
    else unsetenv(name.c_str());
  }
};

}  // namespace

// Names match in any case and the number of a button works too, but only as a whole: "6" is Yes,
// "6x" is not. An answer that the box does not offer falls back to No, or to Ok on a box with Ok
// alone.
TEST(MessageBox, HeadlessAnswersComeFromTheEnvironmentOrAreNo) {
  EnvValue noDisplay("SDL_VIDEODRIVER", "dummy");
  struct Case {
    const char* named;  // BRANNOCH_BOX_ANSWER, null when unset
    BoxButtons buttons;
    int answer;
  } cases[] = {
      {nullptr, BoxButtons::YesNo, plat::kIdNo}, {nullptr, BoxButtons::Ok, plat::kIdOk},
      {"Yes", BoxButtons::YesNo, plat::kIdYes},  {"yes", BoxButtons::Ok, plat::kIdOk},
      {"no", BoxButtons::YesNo, plat::kIdNo},    {"6", BoxButtons::YesNo, plat::kIdYes},
      {"OK", BoxButtons::YesNo, plat::kIdNo},    {"maybe", BoxButtons::YesNo, plat::kIdNo},
      {"6x", BoxButtons::YesNo, plat::kIdNo},
  };
  for (const auto& c : cases) {
    EnvValue answer(plat::kBoxAnswerVariable, c.named);
    testing::internal::CaptureStderr();
    const int got = plat::messageBox("Install the patch?", "Patch", c.buttons);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.answer) << (c.named ? c.named : "(unset)");
    EXPECT_NE(shown.find("[Patch] Install the patch?"), std::string::npos) << shown;
  }
}

TEST(MessageBox, TextsAreShownInUtf8) {
  EnvValue noDisplay("SDL_VIDEODRIVER", "dummy");
  EnvValue answer(plat::kBoxAnswerVariable, "Yes");
  testing::internal::CaptureStderr();
  // The literal is split after \xB4 because a hex escape takes every hex digit that follows, and
  // the C of the path is one.
  EXPECT_EQ(plat::messageBox("Patch installieren \xB4" "C:\\Spiel\xB4", "Patch", BoxButtons::YesNo), plat::kIdYes);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[Patch] Patch installieren \xC2\xB4" "C:\\Spiel\xC2\xB4 (Yes/No: Yes)\n");

  // Bytes 0x80 to 0x9F are the special range of the code page: 0x80 is the euro sign, U+20AC, in
  // three bytes, while the unassigned 0x81 becomes U+0081.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},           {"\xB4", "\xC2\xB4"},        {"\xE4\xF6\xFC\xDF", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"},
      {"\x80", "\xE2\x82\xAC"},     {"\x9F", "\xC5\xB8"},        {"\x81", "\xC2\x81"},
      {"\x96", "\xE2\x80\x93"},     {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::cp1252ToUtf8(c.in), c.out) << c.in;
}

TEST(MessageBox, HandlerAndObserverSeeTheButtons) {
  std::string seen;
  // The 0 returned here must not become the answer; the handler's value does.
  plat::setMessageBoxObserver([&](const char* text, const char* caption, BoxButtons buttons) {
    seen += std::string(caption) + ":" + text + (buttons == BoxButtons::YesNo ? ":YesNo;" : ":Ok;");
    return 0;
  });
  // 42 is no button's number, which shows that the handler's result is passed on unchanged.
  plat::setMessageBoxHandler([](const char*, const char*, BoxButtons buttons) {
    return buttons == BoxButtons::YesNo ? plat::kIdYes : 42;
  });
  EXPECT_EQ(plat::messageBox("Go?", "Q", BoxButtons::YesNo), plat::kIdYes);
  EXPECT_EQ(plat::messageBox("Done", "Q"), 42);
  EXPECT_EQ(seen, "Q:Go?:YesNo;Q:Done:Ok;");

  // A handler of text and caption alone still answers every box.
  plat::setMessageBoxHandler([](const char*, const char*) { return 5; });
  EXPECT_EQ(plat::messageBox("Go?", "Q", BoxButtons::YesNo), 5);

  // The observer holds a reference to the local seen, so it must be removed before this test
  // returns.
  plat::setMessageBoxHandler(nullptr);
  plat::setMessageBoxObserver(nullptr);
  EnvValue noDisplay("SDL_VIDEODRIVER", "dummy");
  EnvValue answer(plat::kBoxAnswerVariable, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(plat::messageBox("Go?", "Q", BoxButtons::YesNo), plat::kIdNo);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(seen, "Q:Go?:YesNo;Q:Done:Ok;Q:Go?:YesNo;");  // the observer is gone
}

TEST(Registry, ValuesOfAnyLengthReadWhole) {
  testsupport::ScratchDir dir("plat_reg");
  EnvValue store("BRANNOCH_REGISTRY", dir.file("reg.ini").c_str());
  std::string value;
  EXPECT_FALSE(plat::registryReadString(plat::kInstallKey, "Target", value));
  // The lengths sit around the buffer sizes of registryReadString. With 255 characters the
  // 256-byte buffer is exactly full, which looks the same as a cut value, so it reads again with
  // 1024; 5000 needs 16384.
  for (size_t length : {0u, 1u, 255u, 256u, 1023u, 5000u}) {
    const std::string written(length, 'x');
    ASSERT_TRUE(plat::registryWrite(plat::kInstallKey, "Target", written.c_str()));
    ASSERT_TRUE(plat::registryReadString(plat::kInstallKey, "Target", value)) << length;
    EXPECT_EQ(value, written) << length;
  }
}
