// The briefing-picture row (or column) an output pixel shows, worked out on
// its own from the pixel's offset in the map window: floor(offset x zoom)
// past the padding, -1 where the picture has ended. The map tests and the
// maptool pictures hold the drawn map to it.
#pragma once

#include <cstdint>

namespace maptest {

inline int64_t briefingAxis(int32_t view, int32_t zoom, int32_t d, int32_t window, int32_t size) {
  const int64_t pad = view < 0 ? (int64_t{-view} << 16) / zoom : 0, first = view < 0 ? 0 : view;
  const int64_t k = d - pad, span = window - pad;
  if (k < 0) return -1;
  if (((span * zoom) >> 16) + first > size && k >= ((size - first) << 16) / zoom) return -1;
  const int64_t at = first + ((k * zoom) >> 16);
  return at < size ? at : -1;
}

}  // namespace maptest
