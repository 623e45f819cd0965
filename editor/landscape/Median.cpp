/*
 * Reduces a 24-bit atlas to at most 256 colours and turns its three levels into palette indices.
 * CalcMedianPalette averages the atlas into rgb32 and rgb16, counts 15-bit colour keys, splits the
 * key list into boxes and averages each box to one palette colour. Last, it overwrites the counts
 * with the nearest palette index per key. MapToPalette uses that histogram as its lookup table, so
 * it must run after CalcMedianPalette with the same atlas and cut.
 */
#include "Median.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace land {

namespace {

// A run of the shared key list, both ends included; total is the summed histogram weight of its
// keys, depth the number of splits that led to it.
struct Box {
  int first = 0, last = 0;  // positions in the key list
  int64_t total = 0;
  int depth = 0;
  int min[3] = {}, max[3] = {};  // blue, green, red (8-bit values)
};

int Channel(int key, int c) {  // c: 0 blue, 1 green, 2 red; 8-bit value
  int shift = c == 0 ? 10 : c == 1 ? 5 : 0;
  return ((key >> shift) & 31) * 8;
}

// Starts from an inverted range so that the first key sets both ends.
void Ranges(Box& box, const std::vector<int>& keys) {
  for (int c = 0; c < 3; ++c) {
    box.min[c] = 255;
    box.max[c] = 0;
  }
  for (int i = box.first; i <= box.last; ++i)
    for (int c = 0; c < 3; ++c) {
      box.min[c] = std::min(box.min[c], Channel(keys[i], c));
      box.max[c] = std::max(box.max[c], Channel(keys[i], c));
    }
}

// Sets the count to 1 instead of adding, so a colour found just in a smaller level still gets a
// key, at little weight. It must run before the atlas pixels are counted, or it would wipe their
// counts.
void Mark(std::vector<int32_t>& h, unsigned b, unsigned g, unsigned r) {
  h[ColourKey(static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r))] = 1;
}

}  // namespace

void CalcMedianPalette(const uint8_t* atlas, int width, int height, MedianCut& cut) {
  auto& h = cut.histogram;
  std::fill(h.begin(), h.end(), 0);
  const size_t stride = static_cast<size_t>(width) * 3;
  cut.rgb32.assign(static_cast<size_t>(width / 2) * (height / 2) * 3, 0);
  cut.rgb16.assign(static_cast<size_t>(width / 4) * (height / 4) * 3, 0);
  for (int by = 0; by + 3 < height; by += 4)
    for (int bx = 0; bx + 3 < width; bx += 4) {
      unsigned sum[3] = {};
      for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx) {
          unsigned q[3] = {};
          for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
              const uint8_t* p = atlas + stride * (by + 2 * qy + y) + 3 * (bx + 2 * qx + x);
              for (int c = 0; c < 3; ++c) q[c] += p[c];
            }
          uint8_t* out = &cut.rgb32[(static_cast<size_t>(by / 2 + qy) * (width / 2) + bx / 2 + qx) * 3];
          for (int c = 0; c < 3; ++c) {
            // The shift by 2 is the mean of four pixels rounded down: 10, 11, 12 and 14 give 47 >>
            // 2 = 11. The unrounded sums go into sum, so the quarter level is a mean of 16 pixels,
            // not of rounded means.
            out[c] = static_cast<uint8_t>(q[c] >> 2);
            sum[c] += q[c];
          }
          Mark(h, out[0], out[1], out[2]);
        }
      uint8_t* out = &cut.rgb16[(static_cast<size_t>(by / 4) * (width / 4) + bx / 4) * 3];
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sum[c] >> 4);
      Mark(h, out[0], out[1], out[2]);
    }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = atlas + stride * y + 3 * x;
      ++h[ColourKey(p[0], p[1], p[2])];
    }

  std::vector<int> keys;
  for (int k = 0; k < 32768; ++k)
    if (h[k] > 0) keys.push_back(k);
  std::vector<Box> boxes;
  std::memset(cut.palette, 0, sizeof cut.palette);
  cut.boxes = 0;
  if (keys.empty()) return;
  Box whole;
  whole.first = 0;
  whole.last = static_cast<int>(keys.size()) - 1;
  for (int k : keys) whole.total += h[k];
  Ranges(whole, keys);
  boxes.push_back(whole);
  // Splits the shallowest box that has at least two keys, the earliest on a tie. With fewer than
  // 256 distinct keys it ends early, at one key per box.
  while (boxes.size() < 256) {
    int chosen = -1;
    for (size_t i = 0; i < boxes.size(); ++i)
      if (boxes[i].last > boxes[i].first && (chosen < 0 || boxes[i].depth < boxes[chosen].depth)) chosen = static_cast<int>(i);
    if (chosen < 0) break;
    Box& box = boxes[chosen];
    int channel = 0, best = -1;
    for (int c = 0; c < 3; ++c)
      if (box.max[c] - box.min[c] > best) {
        best = box.max[c] - box.min[c];
        channel = c;
      }
    std::stable_sort(keys.begin() + box.first, keys.begin() + box.last + 1,
                     [channel](int a, int b) { return Channel(a, channel) < Channel(b, channel); });
    // Cuts where half the weight is reached. Weights 5, 1, 1, 1 (half is 4) leave one key below
    // and three above; 1, 1, 10 stop at box.last, so the upper part keeps a key.
    int pos = box.first;
    int64_t running = 0;
    while (pos < box.last && running < box.total / 2) running += h[keys[pos++]];
    Box upper;
    upper.first = pos;
    upper.last = box.last;
    upper.total = box.total - running;
    upper.depth = box.depth + 1;
    box.last = pos - 1;
    box.total = running;
    box.depth += 1;
    Ranges(box, keys);
    Ranges(upper, keys);
    // Comes last because push_back may move the vector's storage and leave the reference box
    // dangling.
    boxes.push_back(upper);
  }
  cut.boxes = static_cast<int>(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    // Weighted mean: value 8 counted three times and 16 once give 40 / 4 = 10.
    double sum[3] = {};
    for (int p = boxes[i].first; p <= boxes[i].last; ++p)
      for (int c = 0; c < 3; ++c) sum[c] += static_cast<double>(Channel(keys[p], c)) * h[keys[p]];
    for (int c = 0; c < 3; ++c)
      cut.palette[i][c] = static_cast<uint8_t>(static_cast<int>(sum[c] / static_cast<double>(boxes[i].total)));
  }
  // Searches the whole palette, since a neighbouring box's mean can lie closer than the key's own.
  // The lowest index wins a tie.
  std::vector<int32_t> nearest(keys.size());
  for (size_t p = 0; p < keys.size(); ++p) {
    int bestIndex = 0;
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < boxes.size(); ++i) {
      int64_t d = 0;
      for (int c = 0; c < 3; ++c) {
        int64_t diff = static_cast<int64_t>(cut.palette[i][c]) - Channel(keys[p], c);
        d += diff * diff;
      }
      if (d < bestDistance) {
        bestDistance = d;
        bestIndex = static_cast<int>(i);
        if (d == 0) break;
      }
    }
    nearest[p] = bestIndex;
  }
  for (size_t p = 0; p < keys.size(); ++p) h[keys[p]] = nearest[p];
}

void MapToPalette(const uint8_t* atlas, std::vector<uint8_t>& level64, std::vector<uint8_t>& level32,
                  std::vector<uint8_t>& level16, int width, int height, MedianCut& cut) {
  auto map = [&](const uint8_t* src, size_t pixels, std::vector<uint8_t>& out) {
    out.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) out[i] = static_cast<uint8_t>(cut.histogram[ColourKey(src[3 * i], src[3 * i + 1], src[3 * i + 2])]);
  };
  map(atlas, static_cast<size_t>(width) * height, level64);
  map(cut.rgb32.data(), static_cast<size_t>(width / 2) * (height / 2), level32);
  map(cut.rgb16.data(), static_cast<size_t>(width / 4) * (height / 4), level16);
  // The smaller levels are released here, so another call needs a new CalcMedianPalette first.
  cut.rgb32.clear();
  cut.rgb32.shrink_to_fit();
  cut.rgb16.clear();
  cut.rgb16.shrink_to_fit();
}

}  // namespace land
