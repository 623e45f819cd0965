// Image files: 32-bit TGA pictures with alpha read into a plain RGBA image,
// a TGA writer for the build's own pictures, and the crop-image format (a
// picture cut to the box of its visible pixels, with each row's longest
// fully opaque run) with its writer, reader and cropping step.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int kTgaHeaderBytes = 18;
constexpr int kCropHeaderBytes = 20;

struct TgaImage {
  uint8_t header[kTgaHeaderBytes];  // as read
  int32_t loaded;
  uint8_t* pixels;  // width * height * 4, rows top to bottom, red green blue alpha
  int32_t width;
  int32_t height;
  int32_t topDown;  // the file stored its top row first
};

struct CropRowRange {
  int16_t start, end;  // end exclusive
};
static_assert(sizeof(CropRowRange) == 4);

struct CropImage {
  int32_t x, y, width, height;
  int32_t reserved;
  uint8_t* pixels;           // width * height * 4 RGBA
  CropRowRange* rowRanges;   // height entries
};

extern "C" {
void vxClearTga(TgaImage* image);
int vxLoadTga(TgaImage* image, const char* fileName);
int vxReadTgaHeader(TgaImage* image, FILE* stream);
int vxReadTgaPixels(TgaImage* image, FILE* stream);
void vxFreeTgaPixels(TgaImage* image);
// An uncompressed 32-bit TGA of RGBA rows, top row first; 1 when written.
int vxSaveTga(const char* fileName, const uint8_t* rgba, int32_t width, int32_t height);

void vxInitCropImage(CropImage* crop);
void vxFreeCropPixels(CropImage* crop);
void vxSetCropRect(CropImage* crop, int32_t x, int32_t y, int32_t width, int32_t height);
void vxGetCropRect(const CropImage* crop, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
uint8_t* vxCropPixels(CropImage* crop);
CropRowRange* vxCropRowRanges(CropImage* crop);
int vxReadCropHeader(CropImage* crop, FILE* stream);
int vxWriteCropHeader(const CropImage* crop, FILE* stream);
int vxSaveCropImage(TgaImage* image, const char* fileName);
int vxWriteCropImage(CropImage* crop, int32_t x, int32_t y, int32_t width, int32_t height, const char* fileName,
                     const uint8_t* source, int32_t sourceWidth);
int vxReadCropImage(CropImage* crop, const char* fileName);
int vxBuildCropRowRanges(CropImage* crop);
CropRowRange vxCropRowRange(const CropImage* crop, int32_t row);
int32_t vxCountAlphaValue(const CropImage* crop, int value);
}
