// The folders are layers: each check runs on the repository itself and on
// small trees made here, each holding one planted fault.
#include "LayerRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

#ifndef BR_SOURCE_ROOT
#error "BR_SOURCE_ROOT must name the repository's root folder"
#endif

namespace fs = std::filesystem;

namespace {

// One indented line for each violation, made for failure messages. An empty list gives an empty
// string.
std::string listed(const std::vector<layering::Violation>& violations) {
  std::string out;
  for (const auto& v : violations) out += "  " + layering::describe(v) + "\n";
  return out;
}

// A tree with the repository's top folders and a few real headers, so that
// same-folder and misspelled includes have something to resolve to.
struct PlantedTree {
  // Members are initialised in the order they are declared, so scratch must stay above root, which
  // takes its path.
  testsupport::ScratchDir scratch{"layering"};
  fs::path root = scratch.path();
  PlantedTree() {
    for (const char* folder :
         {"platform", "ext/netlib", "ai/core", "ai/data", "ai/tests", "engine/core", "engine/render", "engine/scape",
          "engine/pipeline", "engine/host", "editor/document", "editor/landscape", "editor/forms", "tools/fieldtest",
          "devtools/demodata", "bench", "fuzz", "testsupport", "data/target"})
      fs::create_directories(root / folder);
    // These headers include nothing, so the bare tree breaks no include rule and a violation can
    // be put down to the planted file. Some cases name headers that are not here, such as
    // engine/pipeline/DrawDriver.h, and expect a verdict from the path alone.
    for (const char* header : {"platform/Platform.h", "ai/SarvathAI.h", "ai/core/AIRecords.h", "ai/core/Geometry.h",
                               "ai/tests/AITestEnv.h", "engine/render/Surface.h", "engine/scape/vxscape.h",
                               "devtools/demodata/DemoScene.h", "testsupport/TestSupport.h"})
      testsupport::writeFile(root / header, "#pragma once\n");
  }
  // The file name must be relative, since joining an absolute path would replace root. Some cases
  // plant into folders the constructor does not make, such as engine/scape/buildings, and rely on
  // writeFile for them.
  void plant(const std::string& file, const std::string& text) { testsupport::writeFile(root / file, text); }
  // Removes the file and leaves its folders. A case must therefore not plant over one of the
  // constructor's headers, or that header would be missing for the cases after it.
  void uproot(const std::string& file) { fs::remove(root / file); }
};

// One case: a file to plant, its whole text and the expected outcome. The pointers refer to string
// literals, so nothing here is owned.
struct Planted {
  const char* file;
  const char* text;
  const char* rule;  // a part of the one rule expected broken; nullptr: allowed
};

// A faulty case must give exactly one violation, so its text may break one rule only, and only
// once. The ASSERT leaves just this function, so the caller still removes the planted file and
// goes on with the next case.
void expectOutcome(const Planted& c, const std::vector<layering::Violation>& violations) {
  SCOPED_TRACE(std::string(c.file) + ": " + c.text);
  // Allowed cases are settled first, because find below must not be given a null pointer.
  if (!c.rule) {
    EXPECT_TRUE(violations.empty()) << listed(violations);
    return;
  }
  ASSERT_EQ(violations.size(), 1u) << listed(violations);
  // The file has to be reported as it was planted, relative to the tree's root.
  EXPECT_EQ(violations[0].file, c.file);
  EXPECT_NE(violations[0].rule.find(c.rule), std::string::npos) << listed(violations);
}

}  // namespace

TEST(Layering, TheRepositoryKeepsItsLayers) {
  const layering::Scan scan = layering::checkIncludes(BR_SOURCE_ROOT);
  // The scan must have read the tree, or an empty result proves nothing.
  EXPECT_GT(scan.files, 100);
  // The bounds are floors well below an exact count, so adding or removing a few files does not
  // fail the test, while a wrong root or an empty scan does.
  EXPECT_GT(scan.includes, 500);
  EXPECT_TRUE(scan.violations.empty()) << scan.violations.size() << " include(s) break the layering:\n"
                                       << listed(scan.violations);
}

TEST(Layering, NoCMakeFileAddsAModuleFolder) {
  const layering::Scan scan = layering::checkIncludeFolders(BR_SOURCE_ROOT);
  // In this scan, files counts CMake files and includes counts the folders they add.
  EXPECT_GT(scan.files, 10);
  EXPECT_GE(scan.includes, 1);  // the root's own include folder
  EXPECT_TRUE(scan.violations.empty()) << listed(scan.violations);
}

TEST(Layering, PlantedIncludesAreCaught) {
  // The planted file's path decides its layer and the text decides what it reaches. The first
  // group fixes the order from low to high: platform, ext, ai, then the engine's core, render,
  // scape, pipeline and host. So engine/render/Sprites.cpp may not include engine/scape/vxscape.h,
  // while engine/host/Frame.cpp may include both render and ai headers. A subfolder such as
  // engine/scape/buildings counts as its parent layer, and odd spacing or angle brackets do not
  // hide an include. Allowed cases stand beside the faulty ones to catch a rule that refuses too
  // much.
  const Planted cases[] = {
      // one layer over the next, the whole order
      {"platform/Loader.cpp", "#include \"ext/netlib/netlib.h\"\n", "lower layer includes a higher"},
      {"ext/netlib/netlib.cpp", "#include \"ai/SarvathAI.h\"\n", "lower layer includes a higher"},
      {"ai/core/Tick.cpp", "#include \"engine/core/EngineState.h\"\n", "lower layer includes a higher"},
      {"engine/core/EngineState.cpp", "#include \"engine/render/Surface.h\"\n", "lower layer includes a higher"},
      {"engine/render/Sprites.cpp", "#include \"engine/scape/vxscape.h\"\n", "lower layer includes a higher"},
      {"engine/scape/Scene.cpp", "#include \"engine/pipeline/DrawDriver.h\"\n", "lower layer includes a higher"},
      {"engine/pipeline/DrawDriver.cpp", "#include \"engine/host/Host.h\"\n", "lower layer includes a higher"},
      {"platform/arena.h", "  #  include <ai/core/AIRecords.h>\n", "lower layer includes a higher"},
      {"engine/scape/buildings/House.cpp", "#include \"engine/host/Host.h\"\n", "lower layer includes a higher"},
      {"engine/host/Frame.cpp", "#include \"engine/render/Surface.h\"\n#include \"ai/SarvathAI.h\"\n", nullptr},
      // programs, tools and tests above every layer
      {"engine/render/Fonts.cpp", "#include \"testsupport/TestSupport.h\"\n", "outside the layers"},
      {"ai/data/Loader.cpp", "#include \"devtools/demodata/DemoScene.h\"\n", "outside the layers"},
      {"engine/host/Menus.cpp", "#include \"editor/document/ScenarioDocument.h\"\n", "outside the layers"},
      {"ai/core/Globals.cpp", "#include \"ai/tests/AITestEnv.h\"\n", "test code included by non-test code"},
      // the engine and the AI: records and the public header only, present or still to come
      {"engine/render/Terrain.cpp", "#include \"ai/core/Geometry.h\"\n", "more than its public and record headers"},
      {"engine/core/Records.h",
       "#include \"ai/core/UnitRecords.h\"\n#include \"ai/core/ScenarioRecords.h\"\n#include "
       "\"ai/core/SharedRecords.h\"\n"
       "#include \"ai/core/GlobalRecords.h\"\n#include \"ai/data/CSVRecords.h\"\n#include \"ai/core/AIRecords.h\"\n",
       nullptr},
      // the editor's headless core
      {"editor/document/Chunks.cpp", "#include <QString>\n", "includes Qt"},
      {"editor/landscape/Generator.cpp", "#include <QtCore/QFile>\n", "includes Qt"},
      {"editor/landscape/Export.cpp", "#include \"engine/render/Surface.h\"\n", "includes an engine header"},
      {"editor/document/Undo.cpp", "#include \"editor/forms/MapForm.h\"\n", "the editor's headless core includes"},
      {"editor/document/Scn.cpp", "#include \"ai/core/Geometry.h\"\n", "more than its public and record headers"},
      {"editor/document/Scn.h",
       "#include \"platform/Platform.h\"\n#include \"ai/core/AIRecords.h\"\n#include <vector>\n", nullptr},
      {"editor/forms/MapForm.cpp", "#include <QWidget>\n#include \"editor/document/Scn.h\"\n", nullptr},
      // SDL and ENet below our own headers
      {"engine/host/Window.cpp", "#include <SDL2/SDL.h>\n", "only platform/ and ext/ include SDL"},
      {"tools/fieldtest/main.cpp", "#include <SDL.h>\n", "only platform/ and ext/ include SDL"},
      {"ai/core/Net.cpp", "#include <enet/enet.h>\n", "only platform/ and ext/ include ENet"},
      {"platform/Window.cpp", "#include <SDL2/SDL.h>\n", nullptr},
      {"ext/netlib/session.cpp", "#include <enet/enet.h>\n", nullptr},
      // tests, benchmarks, fuzzers, the build's programs and test support may use anything
      {"ai/tests/engine_test.cpp", "#include \"engine/host/Host.h\"\n#include <SDL.h>\n", nullptr},
      {"engine/render/tests/Fonts_test.cpp", "#include \"devtools/demodata/DemoScene.h\"\n#include <QString>\n",
       nullptr},
      {"bench/bench_frame.cpp", "#include \"engine/host/Host.h\"\n#include \"testsupport/TestSupport.h\"\n", nullptr},
      {"fuzz/fuzz_scn.cpp", "#include \"editor/forms/MapForm.h\"\n#include <enet/enet.h>\n", nullptr},
      {"devtools/rendertool.cpp", "#include \"engine/pipeline/DrawDriver.h\"\n", nullptr},
      {"testsupport/Engine.h", "#include \"engine/scape/vxscape.h\"\n", nullptr},
      // includes are written from the root, also in tests
      {"engine/host/Sky.cpp", "#include \"Surface.h\"\n", "without its path from the root"},
      {"engine/host/Sky2.cpp", "#include \"render/Surface.h\"\n", "not from the repository root"},
      {"engine/host/Sky3.cpp", "#include \"../render/Surface.h\"\n", "relative path"},
      {"devtools/maketool.cpp", "#include \"demodata/DemoScene.h\"\n", "not from the repository root"},
      {"ai/core/tests/Geo_test.cpp", "#include \"AITestEnv.h\"\n", "without its path from the root"},
      {"engine/render/Spans.cpp", "#include \"Surface.h\"\n#include \"vxrender_local.h\"\n#include <vector>\n",
       nullptr},
      // build trees at the root are no part of the sources
      {"build/test/generated.cpp", "#include \"engine/host/Host.h\"\n#include \"Surface.h\"\n", nullptr},
      // what is commented out is not included
      {"platform/Old.cpp", "// #include \"engine/host/Host.h\"\n/* #include \"ai/SarvathAI.h\"\n#include <SDL.h> */\n",
       nullptr},
  };
  // One tree serves all the cases, which is cheaper than building it anew but makes the clean-up
  // after each case necessary.
  PlantedTree tree;
  for (const auto& c : cases) {
    tree.plant(c.file, c.text);
    // The whole tree is scanned again for each case, so the planted file is judged together with
    // the folders and headers around it.
    expectOutcome(c, layering::checkIncludes(tree.root).violations);
    // A faulty file left behind would be reported again in the next case and break its expected
    // count of one or none.
    tree.uproot(c.file);
  }
}

TEST(Layering, PlantedIncludeFoldersAreCaught) {
  // Most of these cases spell a module folder in a different way, and the check has to resolve
  // each to a path from the root. In ai/CMakeLists.txt the relative core means ai/core and ..
  // means the root, which is allowed. In cmake/Helpers.cmake the list folder is cmake, so
  // /../engine leads to engine. Folders also arrive through a variable set in the same file, the
  // project's own source variable and a generator expression. Command names are matched in either
  // case, as CMake does, and calls inside comments or strings do not count.
  const Planted cases[] = {
      {"CMakeLists.txt", "project(Demo CXX)\ninclude_directories(${CMAKE_SOURCE_DIR})\n", nullptr},
      {"engine/host/CMakeLists.txt", "target_include_directories(host PRIVATE ${CMAKE_SOURCE_DIR}/engine/render)\n",
       "module folder engine/render"},
      {"ai/CMakeLists.txt", "include_directories(${CMAKE_CURRENT_SOURCE_DIR})\n", "module folder ai"},
      {"ai/CMakeLists.txt", "include_directories(core)\n", "module folder ai/core"},
      {"ai/CMakeLists.txt", "INCLUDE_DIRECTORIES(\n  ${PROJECT_SOURCE_DIR}/platform\n)\n", "module folder platform"},
      {"ai/CMakeLists.txt", "target_include_directories(ai PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/ext>)\n",
       "module folder ext"},
      {"ai/CMakeLists.txt",
       "set(AI_CORE ${CMAKE_SOURCE_DIR}/ai/core)\ntarget_include_directories(ai PRIVATE ${AI_CORE})\n",
       "module folder ai/core"},
      {"CMakeLists.txt", "project(Demo CXX)\nadd_subdirectory(ai)\ninclude_directories(${Demo_SOURCE_DIR}/ai)\n",
       "module folder ai"},
      {"cmake/Helpers.cmake", "include_directories(${CMAKE_CURRENT_LIST_DIR}/../engine)\n", "module folder engine"},
      // the root, the build folder and packages are fine
      {"ai/CMakeLists.txt", "include_directories(..)\n", nullptr},
      {"ai/CMakeLists.txt", "target_include_directories(ai PUBLIC ${CMAKE_CURRENT_BINARY_DIR})\n", nullptr},
      {"ext/CMakeLists.txt", "target_include_directories(netlib SYSTEM PRIVATE ${ENET_INCLUDE_DIRS} /usr/include/x)\n",
       nullptr},
      {"ai/CMakeLists.txt", "# include_directories(core)\nmessage(\"include_directories(core) # is not a call\")\n",
       nullptr},
  };
  PlantedTree tree;
  for (const auto& c : cases) {
    tree.plant(c.file, c.text);
    expectOutcome(c, layering::checkIncludeFolders(tree.root).violations);
    // Many cases reuse the path ai/CMakeLists.txt. Removing the file each time also keeps it out
    // of the cases that plant elsewhere.
    tree.uproot(c.file);
  }
}
