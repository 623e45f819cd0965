// Renders one frame of the demo scene (tanks, houses, trees and a truck), or
// with --landscape of the demo landscape (terrain, objects and tanks under
// the sky, in the rain, with a burning tank and a smoke column), into the
// 16-bit frame buffer and writes it as a BMP:
//   rendertool [--landscape] <output.bmp> [width height]
// Without a demo registry file (see DemoRegistry.h) it says how to make one
// and ends with 1.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "devtools/demodata/DemoLandscape.h"
#include "devtools/demodata/DemoScene.h"
#include "devtools/demodata/DemoSceneLife.h"
#include "DemoRegistry.h"

namespace {

int renderLandscape(const char* output, const DemoLandscapeOptions& options, const std::string& work) {
  DemoLandscape landscape;
  std::string error;
  if (!landscape.build(options, work, &error)) {
    std::fprintf(stderr, "rendertool: %s\n", error.c_str());
    return 1;
  }
  DemoSceneLife life;
  if (!life.load(landscape, DemoSceneLifeOptions{}, &error)) {
    std::fprintf(stderr, "rendertool: %s\n", error.c_str());
    return 1;
  }
  life.prepareFrame(landscape);
  landscape.render();  // the first frame fixes the camera matrix the light is turned by
  renderFrame.viewLightVector = vxLightFromWorld(-0.4, -0.5, 0.75);
  life.prepareFrame(landscape);
  landscape.render();
  if (!vxWriteSurfaceBmp(vxViewportSurface(landscape.viewport()), options.width, options.height, output)) {
    std::fprintf(stderr, "rendertool: cannot write %s\n", output);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool landscape = argc > 1 && std::string(argv[1]) == "--landscape";
  if (landscape) {
    --argc;
    ++argv;
  }
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: rendertool [--landscape] <output.bmp> [width height]\n");
    return 2;
  }
  // The engine's log lives in the demo install.
  if (useDemoRegistry("rendertool").empty()) return 1;
  DemoSceneOptions options;
  if (argc == 4) {
    options.width = std::atoi(argv[2]);
    options.height = std::atoi(argv[3]);
  }
  const std::filesystem::path work = std::filesystem::temp_directory_path() / ("rendertool." + std::to_string(getpid()));
  std::error_code ec;
  std::filesystem::create_directories(work, ec);
  int status = 0;
  if (landscape) {
    DemoLandscapeOptions scapeOptions;
    scapeOptions.width = options.width;
    scapeOptions.height = options.height;
    status = renderLandscape(argv[1], scapeOptions, work.string());
  } else {
    DemoScene scene;
    std::string error;
    if (!scene.build(options, work.string(), &error)) {
      std::fprintf(stderr, "rendertool: %s\n", error.c_str());
      status = 1;
    } else {
      scene.render();  // the first frame fixes the camera matrix the light is turned by
      renderFrame.viewLightVector = vxLightFromWorld(-0.4, -0.5, 0.75);
      scene.render();
      if (!vxWriteSurfaceBmp(vxViewportSurface(scene.viewport()), options.width, options.height, argv[1])) {
        std::fprintf(stderr, "rendertool: cannot write %s\n", argv[1]);
        status = 1;
      }
    }
  }
  std::filesystem::remove_all(work, ec);
  return status;
}
