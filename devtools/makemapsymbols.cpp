// Writes the map's symbol sheet "mapsymbols.bmp" of the demo install: unit
// and group symbols in 22 x 23 cells, their shaded copies 220 pixels lower,
// the node symbols at y 184 and the strongpoint symbols at y 200.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "editor/forms/MapForm.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makemapsymbols <mapsymbols.bmp>\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  QImage sheet;
  PaintSymbolSheet(sheet);
  if (!sheet.convertToFormat(QImage::Format_RGB888).save(argv[1], "BMP")) {
    std::fprintf(stderr, "makemapsymbols: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
