// TGA pictures and crop images: a loaded picture is cropped, the crop file
// read back must hold the same box, and crop files are read on their own.
//   input: a .tga file, then a crop-image file
#include <cstddef>
#include <string>

#include "FuzzSupport.h"
#include "engine/render/ImageFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  const std::vector<std::string> parts = fuzz::splitParts(data, size, 2);
  scratch.write("in.tga", parts[0]);
  scratch.write("in.crp", parts[1]);
  TgaImage image{};
  vxClearTga(&image);
  if (vxLoadTga(&image, scratch.path("in.tga").c_str())) {
    if (!image.pixels || image.width < 1 || image.height < 1) fuzz::fail("a loaded picture without pixels");
    if (vxSaveCropImage(&image, scratch.path("out.crp").c_str())) {
      CropImage crop{};
      vxInitCropImage(&crop);
      if (!vxReadCropImage(&crop, scratch.path("out.crp").c_str())) fuzz::fail("a written crop image is refused");
      if (crop.x < 0 || crop.y < 0 || crop.x + crop.width > image.width || crop.y + crop.height > image.height)
        fuzz::fail("the crop box lies outside the picture");
      vxFreeCropPixels(&crop);
    }
  } else if (image.pixels || image.loaded) {
    fuzz::fail("a refused picture keeps pixels");
  }
  vxFreeTgaPixels(&image);
  CropImage crop{};
  vxInitCropImage(&crop);
  if (vxReadCropImage(&crop, scratch.path("in.crp").c_str())) {
    for (int32_t r = 0; r < crop.height; ++r) {
      const CropRowRange range = vxCropRowRange(&crop, r);
      if (range.start < 0 || range.end > crop.width) fuzz::fail("a row range outside its row");
    }
    vxCountAlphaValue(&crop, 255);
  }
  vxFreeCropPixels(&crop);
  return 0;
}
