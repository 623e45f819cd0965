// One Qt application for every window test, over a private copy of the demo
// install that the AI library finds through its registry file.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

namespace {

// Gives the whole run one private install: GoogleTest calls SetUp before the first test and
// TearDown after the last, so tests can write there without touching the demo data.
class DemoInstall : public ::testing::Environment {
 public:
  void SetUp() override {
    namespace fs = std::filesystem;
    root_ = std::make_unique<testsupport::ScratchDir>("forms-install");
    fs::path data = testsupport::demoDataDir();
    fs::path target = root_->path() / "target", source = root_->path() / "source";
    fs::copy(data / "target", target, fs::copy_options::recursive);
    fs::copy(data / "source", source, fs::copy_options::recursive);
    // Set before the two writes below, so that they go to the private registry file.
    setenv("BRANNOCH_REGISTRY", (root_->path() / "registry.ini").c_str(), 1);
    plat::registryWrite(plat::kInstallKey, "Target", (target.string() + "/").c_str());
    plat::registryWrite(plat::kInstallKey, "Source", (source.string() + "/").c_str());
  }
  void TearDown() override {
    unsetenv("BRANNOCH_REGISTRY");
    root_.reset();
  }

 private:
  std::unique_ptr<testsupport::ScratchDir> root_;
};

}  // namespace

int main(int argc, char** argv) {
  // The final 0 keeps a platform that is already set; otherwise the tests run without a display.
  // QApplication reads the variable when it is constructed, so this comes first.
  setenv("QT_QPA_PLATFORM", std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new DemoInstall);
  return RUN_ALL_TESTS();
}
