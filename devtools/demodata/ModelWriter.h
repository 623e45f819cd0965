// Builds .vxf model files from code: objects with boxes and faces, a texture
// block of generated tiles, and the demo models (tank, truck, house, tree).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scape/vxscape.h"

class ModelWriter {
 public:
  struct Object {
    std::string name;
    FixVector pivot{};
    int parent = -1;
    uint8_t kind = 0;
    uint8_t kind2 = 0;  // hardness (bits 0-3), continuation flags (bits 4-7)
    std::vector<FixVector> vertices;
    std::vector<Face> faces;
    std::vector<uint16_t> codes;
  };

  // Returns the object's index; a parent must be added before its children.
  int addObject(const std::string& name, FixVector pivot, int parent = -1, uint8_t kind = 0);
  int addVertex(int object, Fixed x, Fixed y, Fixed z, uint16_t code = 0);
  void addFace(int object, const Face& face) { objects_[object].faces.push_back(face); }
  // An axis-aligned box of six quads in object space (units of 1.0), each
  // face given the same texture word and flags.
  void addBox(int object, double x0, double y0, double z0, double x1, double y1, double z1, uint32_t texture,
              uint32_t flags);
  // Appends a 256-byte tile to the texture block; returns its index.
  int addTile(const uint8_t (&texels)[256]);
  // The texture word of a tile of the model's own block; build() turns it into
  // the file offset of the tile plus the palette number.
  static constexpr uint32_t ownTile(int tile, int palette) {
    return kOwnTileMark | static_cast<uint32_t>(tile) << 8 | static_cast<uint32_t>(palette & 0xFF);
  }
  static constexpr uint32_t kOwnTileMark = 0x40000000;
  void setFlags(uint16_t flags) { flags_ = flags; }
  // Pads the arrays so that the texture block starts at a file offset of
  // 256 * k + misalign (0 for the usual aligned block).
  void setTextureMisalign(int misalign) { misalign_ = misalign; }

  std::vector<uint8_t> build() const;
  bool write(const std::string& path) const;

  Object& object(int i) { return objects_[i]; }
  int objectCount() const { return static_cast<int>(objects_.size()); }

 private:
  uint32_t textureBlockOffset() const;
  uint32_t arraysEnd() const;
  std::vector<Object> objects_;
  std::vector<uint8_t> tiles_;
  uint16_t flags_ = 0;
  int misalign_ = 0;
};

// Face flags for the demo models.
namespace demoface {
constexpr uint32_t kFlatQuad = 16;      // filled with the face's colour
constexpr uint32_t kTexturedQuad = 24;  // texture grid, row 0 of its palette
constexpr uint32_t kLitQuad = 25;
constexpr uint32_t kMaskedQuad = 20;
constexpr uint32_t kColourWireQuad = 19;  // colour face: the loader converts its colour
inline uint32_t attribute(uint32_t value) { return value << 16; }
}  // namespace demoface

// A texture-library reference: tile within the part, part id = slot << 12 | index.
constexpr uint32_t libraryReference(int slot, int index, int tile = 0) {
  return 0x80000000u | static_cast<uint32_t>(tile) << 16 | static_cast<uint32_t>(slot << 12 | index);
}

ModelWriter makeDemoTank();
ModelWriter makeDemoTruck();
ModelWriter makeDemoHouse();
ModelWriter makeDemoInfantry();
ModelWriter makeDemoTree();
// A wall of three segments over two courses, damage stage 'A'..'D' (same shape,
// darker bricks), and a see-through fence.
ModelWriter makeDemoWall(char stage);
ModelWriter makeDemoFence();
