/*
 * Draws render-list faces into the 16-bit frame buffer as flat colour, textured, masked, Gouraud
 * or wire outlines. A mode entry takes a list index, resolve turns it into a face with its screen
 * vertices, and textured entries set the shared spanShade before textureJob reads it. drawPolygon
 * splits the outline into left and right edges and into height bands, and drawBand hands each
 * band's rows to the span kernels or to the wide routines. Textured quads first pass through
 * drawGrid, which calls a cell drawer per tile. Texture regions have to be registered before the
 * faces that use them are drawn.
 */
#include "FaceDrawers.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "DrawDriver.h"
#include "PipelineAccess.h"
#include "RenderList.h"
#include "engine/render/SpanKernels.h"
#include "engine/render/WideSpans.h"

// Grows by three per queued triangle in vxQueueTriWire and stops at kWireLineRecords.
int32_t wireLineCount = 0;

namespace {

// ---------------------------------------------------------------- scan conversion

enum class SpanKind { Fill, Flat, Masked, Gouraud };

// A corner in scan-conversion units: x 16.16 pixels, h 1/16 pixel, shade 16.16 level.
struct Corner {
  // 64-bit, so that differences and slope products of corners far off screen do not overflow 32
  // bits.
  int64_t x, h, shade;
};

// An edge walked down from corner a to corner b; each value at height H is
// its start plus slope * (H - ha). Left without initialisers so that the
// polygon's edge arrays cost nothing until filled.
struct Edge {
  // hb is greater than ha in a built edge: edgesOf skips level sides, which keeps the divisor in
  // makeEdge positive.
  int64_t ha, hb;
  // The slope is per 1/16 pixel of height, so stepping one pixel row adds 16 times the slope.
  int64_t x, xSlope;
  // 16.16 position along the texture's border; the integer part is the border point that
  // lineBetween looks up.
  int64_t border, borderSlope;
  int64_t shade, shadeSlope;
};

// What a polygon's spans draw with.
struct SpanJob {
  SpanKind kind = SpanKind::Fill;
  // Read by Fill spans alone; the other kinds take their pixels from page and shades.
  uint16_t colour = 0;
  const uint8_t* page = nullptr;     // the 16 x 16 texture
  const uint32_t* shades = nullptr;  // a shade row (flat, masked) or a whole palette (Gouraud)
  const uint8_t* lines = nullptr;    // TextureLineTable
  int32_t linePoints = 0;            // border points of that table
  int32_t limitRow = 0;              // rows drawn lie above it
};

// Divided by an edge's height it steps along the texture border, and divided by a span's width it
// steps across the sample line. Being 2^-16 short of 16 keeps the position below the next corner:
// over a height of 160 the slope is 6553, which ends at 1048480, still border point 15.
constexpr int64_t kBorderSide = 0xFFFFF;  // one side of the border set: 16 - 2^-16
// Narrower spans use the short kernels, which are indexed by the exact width and take no step;
// from this width on the long kernels are used.
constexpr int kFlatShortLimit = 64;
constexpr int kShadedShortLimit = 48;

// Corner k sits at border position 16k; an edge walked against the face order
// starts just below its corner's position (16n for corner 0). The border and
// shade slopes are taken only for the spans that read them (textured, and
// Gouraud): each is a 64-bit division.
Edge makeEdge(const Corner* c, int n, int a, int b, SpanKind kind) {
  // Zeroed, so the slopes skipped below for some kinds stay 0 and the band loop can add them
  // without a test.
  Edge e{};
  e.ha = c[a].h;
  e.hb = c[b].h;
  const int64_t d = e.hb - e.ha;
  e.x = c[a].x;
  // d is positive because the edge descends. The division drops the fraction, so the edge may stop
  // slightly short of corner b.
  e.xSlope = (c[b].x - c[a].x) / d;
  if (kind != SpanKind::Fill) {
    // True when b follows a in face order, so the border position rises. Otherwise it falls: in a
    // quad, the edge from corner 0 to corner 3 starts at (64 << 16) - 1, border point 63, and runs
    // down towards 48.
    if (b == (a + 1) % n) {
      e.border = int64_t{16 * a} << 16;
      e.borderSlope = kBorderSide / d;
    } else {
      e.border = (int64_t{16 * (a == 0 ? n : a)} << 16) - 1;
      e.borderSlope = -kBorderSide / d;
    }
  }
  e.shade = c[a].shade;
  // Gouraud alone reads the shade slope; for the other kinds the start value just carries through
  // unused.
  if (kind == SpanKind::Gouraud) e.shadeSlope = (c[b].shade - c[a].shade) / d;
  return e;
}

// Finds the row of texels joining the border points reached by the left and right edges. Both
// indices are clamped to the table, because rounded slopes or a row outside its edge could give a
// position beyond either end.
const TextureLine* lineBetween(const SpanJob& job, int64_t left, int64_t right) {
  const int64_t last = job.linePoints - 1;
  const int i = static_cast<int>(std::clamp<int64_t>(left >> 16, 0, last));
  const int j = static_cast<int>(std::clamp<int64_t>(right >> 16, 0, last));
  return vxTextureLineAt(job.lines, i, j);
}

// Shade change per pixel in 1/256 level, the unit the kernels take. It divides by the pixel count
// rather than by the gaps, so the right shade is approached but not reached: from level 2 to 30
// over 14 pixels it is (7680 - 512) / 14 = 512, two levels a pixel.
int32_t gouraudStep(int64_t shadeLeft, int64_t shadeRight, int64_t n) {
  return static_cast<int32_t>(((shadeRight >> 8) - (shadeLeft >> 8)) / n);
}

// The span functions and the band loop are made once per kind, so that the
// kind is chosen once a band rather than once a row.
template <SpanKind K>
inline void unclippedSpan(const SpanJob& job, uint16_t* row, int xL, int xR, const TextureLine* line, int64_t shadeL,
                          int64_t shadeR) {
  // Both ends are drawn, hence the + 1. The caller guarantees 1 <= n <= kSpanLongMax, since n
  // indexes the kernel tables directly.
  const int n = xR - xL + 1;
  // line is null for Fill, which reads no texels.
  const uint8_t* texels = line ? line->texel : nullptr;
  switch (K) {
    case SpanKind::Fill:
      std::fill_n(row + xL, n, job.colour);
      break;
    case SpanKind::Flat:
      // The two tables are addressed differently: a short kernel gets the first pixel, a long one
      // the address just past the last pixel, with a start position and a step.
      if (n < kFlatShortLimit)
        flatTexturedSpanShort[n](row + xL, texels, job.page, job.shades);
      else
        flatTexturedSpanLong[n](row + xR + 1, texels, job.page, job.shades, 0, spanReciprocal[n]);
      break;
    case SpanKind::Masked:
      if (n < kShadedShortLimit)
        maskedTexturedSpanShort[n](row + xL, texels, job.page, job.shades);
      else
        maskedTexturedSpanLong[n](row + xR + 1, texels, job.page, job.shades, 0, spanReciprocal[n]);
      break;
    case SpanKind::Gouraud: {
      // From 16.16 down to 8 fraction bits, to match the step.
      const int32_t shade = static_cast<int32_t>(shadeL >> 8);
      const int32_t step = gouraudStep(shadeL, shadeR, n);
      if (n < kShadedShortLimit) {
        gouraudTexturedSpanShort[n](row + xL, texels, job.page, job.shades, shade, step);
      } else {
        // The long Gouraud kernel is passed no steps as arguments, so the sample step and shade
        // step have to be in this shared state before the call.
        gouraudSpanState = {static_cast<int32_t>(spanReciprocal[n]), step};
        gouraudTexturedSpanLong[n](row + xR + 1, texels, job.page, job.shades, 0, shade);
      }
      break;
    }
  }
}

// A span crossing the clip: the long kernel from the first visible pixel, the
// sample position advanced by the pixels cut off on the left.
template <SpanKind K>
void clippedSpan(const SpanJob& job, uint16_t* row, int64_t xL, int64_t xR, const TextureLine* line, int64_t shadeL,
                 int64_t shadeR) {
  const FrameBuffer& fb = vxFrameBuffer;
  // The width of the whole span, not of its visible part: the step must come from the full width
  // or the texture would be squeezed into the visible pixels. The caller has to rule out xR < xL,
  // as n is a divisor.
  const int64_t n = xR - xL + 1;
  const int64_t step = kBorderSide / n;
  // clipRight is the first column outside the clip, while clipLeft is the first one inside.
  const int64_t xEnd = std::min<int64_t>(xR, fb.clipRight - 1);
  const int64_t xStart = std::max<int64_t>(xL, fb.clipLeft);
  const int64_t count = xEnd - xStart + 1;
  if (count < 1) return;
  // Pixels lost on the left. For columns -10 to 29 with clipLeft 0, n is 40, step 26214, cut 10
  // and position 262140, so drawing starts about 4 texels into the line.
  const int64_t cut = xStart - xL;
  const uint32_t position = static_cast<uint32_t>(cut * step);
  const uint8_t* texels = line ? line->texel : nullptr;
  uint16_t* end = row + xEnd + 1;
  // Limits the table index to the largest long kernel.
  const int entry = static_cast<int>(std::min<int64_t>(count, kSpanLongMax));
  switch (K) {
    case SpanKind::Fill:
      std::fill(row + xStart, end, job.colour);
      break;
    case SpanKind::Flat:
      flatTexturedSpanLong[entry](end, texels, job.page, job.shades, position, static_cast<uint32_t>(step));
      break;
    case SpanKind::Masked:
      maskedTexturedSpanLong[entry](end, texels, job.page, job.shades, position, static_cast<uint32_t>(step));
      break;
    case SpanKind::Gouraud: {
      const int32_t shadeStep = gouraudStep(shadeL, shadeR, n);
      // The shade moves on by the cut pixels too, so a face keeps its shading when its left part
      // is outside the clip.
      const int32_t shade = static_cast<int32_t>((shadeL >> 8) + cut * shadeStep);
      gouraudSpanState = {static_cast<int32_t>(step), shadeStep};
      gouraudTexturedSpanLong[entry](end, texels, job.page, job.shades, position, shade);
      break;
    }
  }
}

// The pixel rows of a band hi <= 16y < hj that lie inside the clip and the
// job's row limit; count <= 0 when none does.
struct BandRows {
  int64_t first, count;
};

inline BandRows bandRows(const SpanJob& job, int64_t hi, int64_t hj) {
  const FrameBuffer& fb = vxFrameBuffer;
  // Rounds up to the first pixel row at or below hi. For hi = 35 and hj = 80, first is 3, c is 13
  // and count is (45 - 13 + 15) >> 4 = 2: rows 3 and 4. Row 5 lies at 80 and belongs to the next
  // band, so adjoining bands neither overlap nor leave a gap.
  int64_t first = (hi + 15) >> 4;
  const int64_t c = (-hi) & 15;
  int64_t count = ((hj - hi) - c + 15) >> 4;
  // Rows above the clip are taken off the count as well, so the band's lower end stays where it
  // was.
  if (first < fb.clipTop) {
    count -= fb.clipTop - first;
    first = fb.clipTop;
  }
  // May go negative when the band starts below the limit; callers test for count <= 0.
  count = std::min<int64_t>(count, int64_t{job.limitRow} - first);
  return {first, count};
}

// The rows hi <= 16y < hj between two edges.
template <SpanKind K>
void drawBandOf(const SpanJob& job, const Edge& left, const Edge& right, int64_t hi, int64_t hj, bool clipped) {
  const FrameBuffer& fb = vxFrameBuffer;
  auto [first, count] = bandRows(job, hi, hj);
  if (count <= 0) return;

  // Height of the first drawn row in 1/16 pixel. The edge values are computed afresh from the
  // edge's start for each band, so slope rounding does not add up from band to band.
  const int64_t h = 16 * first;
  int64_t xl = left.x + left.xSlope * (h - left.ha), xr = right.x + right.xSlope * (h - right.ha);
  int64_t bl = left.border + left.borderSlope * (h - left.ha), br = right.border + right.borderSlope * (h - right.ha);
  int64_t sl = left.shade + left.shadeSlope * (h - left.ha), sr = right.shade + right.shadeSlope * (h - right.ha);
  const int64_t dxl = 16 * left.xSlope, dxr = 16 * right.xSlope;
  const int64_t dbl = 16 * left.borderSlope, dbr = 16 * right.borderSlope;
  const int64_t dsl = 16 * left.shadeSlope, dsr = 16 * right.shadeSlope;
  // fb.pitch is in bytes and a pixel takes two, so this is the row distance in pixels.
  const ptrdiff_t pitch = fb.pitch / 2;
  uint16_t* row = fb.base + first * pitch;
  constexpr bool textured = K != SpanKind::Fill;

  for (; count > 0; --count, row += pitch, xl += dxl, xr += dxr, bl += dbl, br += dbr, sl += dsl, sr += dsr) {
    const int64_t xL = xl >> 16, xR = xr >> 16;
    if (!clipped) {
      // Once the edges have crossed, the rest of the band is given up, not just this row.
      if (xR < xL) break;
      // A span wider than the kernel tables falls through to clippedSpan even though it needs no
      // clipping.
      if (xR - xL + 1 <= kSpanLongMax) {
        unclippedSpan<K>(job, row, static_cast<int>(xL), static_cast<int>(xR), textured ? lineBetween(job, bl, br) : nullptr,
                      sl, sr);
        continue;
      }
    } else {
      if (xR < xL) break;
      // This row misses the clip sideways, but a slanted polygon may enter it further down, so the
      // loop goes on.
      if (xR < fb.clipLeft || xL >= fb.clipRight) continue;
    }
    clippedSpan<K>(job, row, xL, xR, textured ? lineBetween(job, bl, br) : nullptr, sl, sr);
  }
}

#ifdef VX_WIDE_SPANS
// The face's page and shade row, loaded once for all its bands.
struct WideFace {
  widespan::FaceSource source;
};

[[gnu::noinline]] VX_WIDE_TARGET void loadWideFace(WideFace& face, const SpanJob& job) {
  widespan::loadFaceSource(face.source, job.page, job.shades);
}

// drawBandOf for flat and masked spans with the face's source in registers:
// the same rows, lines, samples and clipping, drawn without the kernels'
// per-span look-ups and calls.
template <SpanKind K>
VX_WIDE_TARGET void drawBandWide(const SpanJob& job, const WideFace& face, const Edge& left, const Edge& right,
                                 int64_t hi, int64_t hj, bool clipped) {
  constexpr bool masked = K == SpanKind::Masked;
  const FrameBuffer& fb = vxFrameBuffer;
  auto [first, count] = bandRows(job, hi, hj);
  if (count <= 0) return;

  const int64_t h = 16 * first;
  int64_t xl = left.x + left.xSlope * (h - left.ha), xr = right.x + right.xSlope * (h - right.ha);
  int64_t bl = left.border + left.borderSlope * (h - left.ha), br = right.border + right.borderSlope * (h - right.ha);
  const int64_t dxl = 16 * left.xSlope, dxr = 16 * right.xSlope;
  const int64_t dbl = 16 * left.borderSlope, dbr = 16 * right.borderSlope;
  const ptrdiff_t pitch = fb.pitch / 2;
  uint16_t* row = fb.base + first * pitch;
  // A copy the pixel stores cannot alias, so that it stays in registers.
  const widespan::FaceSource source = face.source;

  for (; count > 0; --count, row += pitch, xl += dxl, xr += dxr, bl += dbl, br += dbr) {
    const int64_t xL = xl >> 16, xR = xr >> 16;
    if (xR < xL) break;
    const int64_t n = xR - xL + 1;
    // An unclipped span too wide for spanReciprocal falls through to the stepped path below, where
    // the clip limits leave it whole.
    if (!clipped && n <= kSpanLongMax) {
      const widespan::SpanSamples samples = widespan::samplesOf<masked>(source, lineBetween(job, bl, br)->texel);
      if (n <= kSpanShortMax)
        widespan::drawShort<masked>(row + xL, int(n), samples);
      else
        widespan::drawStepped<masked>(row + xL, int(n), samples, 0, spanReciprocal[n]);
      continue;
    }
    if (clipped && (xR < fb.clipLeft || xL >= fb.clipRight)) continue;
    // As clippedSpan: the whole span's step, started at the pixels cut off.
    const int64_t step = kBorderSide / n;
    const int64_t xEnd = std::min<int64_t>(xR, fb.clipRight - 1);
    const int64_t xStart = std::max<int64_t>(xL, fb.clipLeft);
    // Nothing of the span is left between the clip's sides.
    if (xEnd < xStart) continue;
    const int entry = static_cast<int>(std::min<int64_t>(xEnd - xStart + 1, kSpanLongMax));
    const widespan::SpanSamples samples = widespan::samplesOf<masked>(source, lineBetween(job, bl, br)->texel);
    // drawStepped takes the first pixel where the long kernels take the end, so the start is
    // counted back from the end by the capped width.
    widespan::drawStepped<masked>(row + xEnd + 1 - entry, entry, samples, static_cast<uint32_t>((xStart - xL) * step),
                                  static_cast<uint32_t>(step));
  }
}
#else
// Empty, so that drawBand and drawPolygon keep the same form without wide spans; the pointer
// passed is then null.
struct WideFace {};
#endif

// Turns the job's run-time kind into a template instance, once per band. A non-null wide means the
// face's source has been loaded; drawPolygon does that for Flat and Masked only.
void drawBand(const SpanJob& job, [[maybe_unused]] const WideFace* wide, const Edge& left, const Edge& right,
              int64_t hi, int64_t hj, bool clipped) {
  switch (job.kind) {
    case SpanKind::Fill:
      return drawBandOf<SpanKind::Fill>(job, left, right, hi, hj, clipped);
    case SpanKind::Flat:
#ifdef VX_WIDE_SPANS
      if (wide) return drawBandWide<SpanKind::Flat>(job, *wide, left, right, hi, hj, clipped);
#endif
      return drawBandOf<SpanKind::Flat>(job, left, right, hi, hj, clipped);
    case SpanKind::Masked:
#ifdef VX_WIDE_SPANS
      if (wide) return drawBandWide<SpanKind::Masked>(job, *wide, left, right, hi, hj, clipped);
#endif
      return drawBandOf<SpanKind::Masked>(job, left, right, hi, hj, clipped);
    case SpanKind::Gouraud:
      return drawBandOf<SpanKind::Gouraud>(job, left, right, hi, hj, clipped);
  }
}

// Walks the outline from the top corner to the bottom one, one way and the
// other; false when a side climbs again (two separate tops).
int sideFrom(int top, int bottom, int n, int direction, int (&out)[4]) {
  // Returns how many corners were written to out, with top first. In a quad with top 0 and bottom
  // 2, direction 1 gives 0, 1, 2 and direction -1 gives 0, 3, 2.
  int count = 0;
  for (int i = top;; i = (i + direction + n) % n) {
    out[count++] = i;
    if (i == bottom || count == n) break;
  }
  return count;
}

// Tests that a side does not climb on its way to the bottom corner. Equal heights pass, since
// edgesOf leaves level sides out. drawPolygon drops the whole polygon when either side fails.
bool descends(const Corner* c, const int* side, int count) {
  for (int k = 1; k < count; ++k)
    if (c[side[k]].h < c[side[k - 1]].h) return false;
  return true;
}

// Builds the edges of one side from top to bottom and returns their number. Four corners give at
// most three edges, which is the size of out; 0 means the side has no height.
int edgesOf(const Corner* c, int n, const int* side, int count, SpanKind kind, Edge (&out)[3]) {
  int edges = 0;
  for (int k = 1; k < count; ++k)
    if (c[side[k]].h > c[side[k - 1]].h) out[edges++] = makeEdge(c, n, side[k - 1], side[k], kind);
  return edges;
}

// Bands run between neighbouring corner heights, so an edge that contains hi spans the whole band.
// The range is half open: at a shared corner the lower edge is chosen, not the one ending there.
const Edge& edgeCovering(const Edge* edges, int count, int64_t hi) {
  for (int k = 0; k < count; ++k)
    if (edges[k].ha <= hi && hi < edges[k].hb) return edges[k];
  return edges[count - 1];
}

// Set-up, bands and spans of a triangle (n = 3) or a quad (n = 4).
void drawPolygon(const Corner* c, int n, const SpanJob& job) {
  const FrameBuffer& fb = vxFrameBuffer;
  if (!fb.base) return;
  // textureJob leaves shades null while spanShade is 0, and page null when there is no default
  // page either.
  if (job.kind != SpanKind::Fill && (!job.shades || !job.page)) return;  // no palette built yet
  int top = 0, bottom = 0;
  for (int i = 1; i < n; ++i) {
    if (c[i].h < c[top].h) top = i;
    if (c[i].h > c[bottom].h) bottom = i;
  }
  // A coarse test on height that saves the edge set-up; bandRows still limits the rows exactly.
  if (c[bottom].h < int64_t{fb.clipTop} * 16 || c[top].h > int64_t{fb.clipBottom} * 16) return;

  // anyOutside picks the clipped span path for the whole polygon. When no corner is outside, the
  // spans between the edges cannot leave the clip sideways, so they are drawn without tests.
  bool anyOutside = false, allLeft = true, allRight = true;
  for (int i = 0; i < n; ++i) {
    const bool left = c[i].x < fb.clipLeftFix, right = c[i].x >= fb.clipRightFix;
    anyOutside |= left || right;
    allLeft &= left;
    allRight &= right;
  }
  if (allLeft || allRight) return;

  int forward[4], backward[4];
  const int nf = sideFrom(top, bottom, n, 1, forward), nb = sideFrom(top, bottom, n, -1, backward);
  if (!descends(c, forward, nf) || !descends(c, backward, nb)) return;
  Edge a[3], b[3];
  const int na = edgesOf(c, n, forward, nf, job.kind, a), nbEdges = edgesOf(c, n, backward, nb, job.kind, b);
  // A side without edges means that all corners are level, so there is no row to fill.
  if (na == 0 || nbEdges == 0) return;

  // The side whose first edge has the smaller slope is the left one; with a
  // flat top the two first edges start at different corners and the corner
  // further left decides.
  bool forwardIsLeft;
  // Sides are told apart by position, not by face order, so both windings draw. With corners
  // (10,0), (50,0) and (30,40), the forward side skips the level edge and starts at x = 50, the
  // backward side at x = 10, so backward is the left one.
  if (a[0].ha == b[0].ha && a[0].x != b[0].x)
    forwardIsLeft = a[0].x < b[0].x;
  else
    forwardIsLeft = a[0].xSlope < b[0].xSlope;
  const Edge* left = forwardIsLeft ? a : b;
  const Edge* right = forwardIsLeft ? b : a;
  const int nl = forwardIsLeft ? na : nbEdges, nr = forwardIsLeft ? nbEdges : na;

  [[maybe_unused]] WideFace wideFace;
  const WideFace* wide = nullptr;
#ifdef VX_WIDE_SPANS
  if ((job.kind == SpanKind::Flat || job.kind == SpanKind::Masked) && vxWideSpansInUse()) {
    loadWideFace(wideFace, job);
    wide = &wideFace;
  }
#endif
  // The sorted corner heights bound the bands. Within a band neither side changes edge: heights 0,
  // 40, 90 and 160 give the bands 0-40, 40-90 and 90-160.
  int64_t heights[4];
  for (int i = 0; i < n; ++i) heights[i] = c[i].h;
  for (int i = 1; i < n; ++i)  // three or four values: an insertion sort beats the library's
    for (int k = i; k > 0 && heights[k] < heights[k - 1]; --k) std::swap(heights[k], heights[k - 1]);
  for (int k = 0; k + 1 < n; ++k) {
    const int64_t hi = heights[k], hj = heights[k + 1];
    // Two corners at the same height leave an empty band.
    if (hj <= hi) continue;
    drawBand(job, wide, edgeCovering(left, nl, hi), edgeCovering(right, nr, hi), hi, hj, anyOutside);
  }
}

// ---------------------------------------------------------------- faces

struct FaceRef {
  // These pointers refer to the part's own data and own nothing; a FaceRef is meant for the length
  // of one draw call.
  ActorPart* part = nullptr;
  const Face* face = nullptr;
  int32_t faceIndex = 0;
  ScreenVertex* screen = nullptr;
};

// Turns a render-list index into the part, face and screen vertices. On false, out may be partly
// filled and must not be used; the mode entries then draw nothing.
bool resolve(int32_t index, FaceRef& out) {
  if (!sortList || index < 0 || index >= 2 * sortBucketCount) return false;
  const SortEntry& entry = sortList[index];
  out.part = entry.part.get();
  if (!out.part) return false;
  // The list item carries a clip mark along with the face number, so the mark is removed before
  // the number is used as an index.
  out.faceIndex = entry.item & ~kClipMark;
  out.face = pipeline::checkedFace(out.part, out.faceIndex);
  out.screen = pipeline::screenVertices(out.part);
  return out.face != nullptr;
}

// y goes from 16.16 to 1/16 pixel: 2.5 pixels is 163840, and >> 12 gives 40. depth serves as the
// shade, which has meaning only after vxTriGouraud has stored a level there.
Corner cornerOf(const ScreenVertex& v) { return {v.x, v.y >> 12, v.depth}; }
Corner cornerOf(const QuadCorner& v) { return {v.x, v.y >> 12, v.shade}; }

// A page is read only where textures live. Any other word on a textured face
// (a colour under a mode that textures, an unbound library reference, a stray
// offset of a damaged model) shows the default page instead.
const uint8_t* texturePage(uint32_t word) {
  // A texture word holds the page's arena offset with the palette in its low byte: 0x12345 is page
  // 0x12300 with palette 0x45.
  uint32_t tile = word & ~0xFFu;
  if (!vxTexturePageKnown(tile)) tile = vxDefaultTexturePage();
  // With no default page the result is null, and drawPolygon skips the face.
  return tile ? reinterpret_cast<const uint8_t*>(plat::g_arenaBase + tile) : nullptr;
}
uint32_t paletteOf(uint32_t word) { return word & 0xFF; }

int32_t faceLevel(const FaceRef& r) {
  return vxFaceLightLevel(&r.part->faceNormals.get()[r.faceIndex], r.face->flags);
}

// The Gouraud level of a vertex, computed once per frame and kept in its byte.
int32_t vertexLevel(ActorPart* part, int32_t vertex, uint32_t flags) {
  // 0xFF marks a level not yet computed; real levels are 2 to 30 and cannot be mistaken for it.
  // The first face to ask computes the level with its own flags, and the other faces sharing the
  // vertex reuse it.
  uint8_t& cached = part->vertexBytes.get()[vertex];
  if (cached == 0xFF) cached = static_cast<uint8_t>(vxFaceLightLevel(&part->vertexNormals.get()[vertex], flags));
  return cached;
}

SpanJob textureJob(SpanKind kind, uint32_t word, const uint8_t* lines, int32_t points, int32_t limitRow) {
  SpanJob job;
  job.kind = kind;
  job.page = texturePage(word);
  // Reads the shared spanShade, so the selector has to be set before the job is built.
  job.shades = spanShade ? vxShadeRow(spanShade) : nullptr;
  job.lines = lines;
  job.linePoints = points;
  job.limitRow = limitRow;
  return job;
}

// A triangle has no fourth corner, so bit 0 of v3 is free to choose between the two triangle line
// tables.
const uint8_t* triangleLines(const Face* face) { return (face->v3 & 1) ? face2Tab : face1Tab; }

void drawTriangleFace(const FaceRef& r, const SpanJob& job) {
  const Corner c[3] = {cornerOf(r.screen[r.face->v0]), cornerOf(r.screen[r.face->v1]), cornerOf(r.screen[r.face->v2])};
  drawPolygon(c, 3, job);
}

void drawQuadCell(const QuadCorner* p0, const QuadCorner* p1, const QuadCorner* p2, const QuadCorner* p3,
                  const SpanJob& job) {
  const Corner c[4] = {cornerOf(*p0), cornerOf(*p1), cornerOf(*p2), cornerOf(*p3)};
  drawPolygon(c, 4, job);
}

using CellDrawer = void (*)(const QuadCorner*, const QuadCorner*, const QuadCorner*, const QuadCorner*, uint32_t);

// A point of the grid: 16.16 x and y and the shade, computed wide.
struct GridPoint {
  int64_t x, y, shade;
};

// The k-th of `parts` steps from `from` towards `to`, each step rounded
// towards zero on its own (so the last point need not reach `to`).
struct GridStep {
  // From 0 to 10 in 3 parts the step is 3, which gives the points 0, 3, 6 and 9.
  GridPoint from, step;
  GridStep(const GridPoint& a, const GridPoint& b, int64_t parts)
      : from(a), step{(b.x - a.x) / parts, (b.y - a.y) / parts, (b.shade - a.shade) / parts} {}
  GridPoint at(int64_t k) const { return {from.x + k * step.x, from.y + k * step.y, from.shade + k * step.shade}; }
};

QuadCorner toCorner(const GridPoint& p) {
  return {static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), static_cast<int32_t>(p.shade)};
}

// Cuts a quad into its columns x rows of cells, each with the next tile of the
// texture block; cells past the end of the block show the face's first tile.
void drawGrid(const FaceRef& r, CellDrawer cell, const int32_t (&shades)[4], bool coincidentIsOneCell) {
  const Face& f = *r.face;
  const ScreenVertex* s = r.screen;
  const GridPoint v[4] = {{s[f.v0].x, s[f.v0].y, shades[0]},
                          {s[f.v1].x, s[f.v1].y, shades[1]},
                          {s[f.v2].x, s[f.v2].y, shades[2]},
                          {s[f.v3].x, s[f.v3].y, shades[3]}};
  // Bits 8-11 and 12-15 of the flags hold the column and row counts less one, so each is 1 to 16.
  // Flags of 0x3100 give 2 columns and 4 rows.
  int32_t columns = ((f.flags >> 8) & 15) + 1, rows = ((f.flags >> 12) & 15) + 1;
  // True when all four corners fall on one screen point.
  const bool coincident = v[3].x == v[0].x && v[3].y == v[0].y && v[2].x == v[1].x && v[2].y == v[1].y &&
                          v[1].x == v[0].x && v[1].y == v[0].y;
  if (coincidentIsOneCell && coincident) columns = rows = 1;
  // The block is looked up only for a real grid; a single cell uses the face's own tile.
  const uint32_t tiles = columns * rows > 1 ? vxTextureTilesAvailable(f.texture) : 1;

  // Seventeen points bound the largest count of 16 columns. Two rows are enough, since a row of
  // cells needs only the points above and below it.
  GridPoint rowsOfPoints[2][17];
  GridPoint* upper = rowsOfPoints[0];
  GridPoint* lower = rowsOfPoints[1];
  // Corners run round the quad, so the left side goes from 0 to 3 and the right side from 1 to 2,
  // both downwards.
  const GridStep leftSide(v[0], v[3], rows), rightSide(v[1], v[2], rows);
  auto fillRow = [&](GridPoint* out, int32_t gridRow) {
    const GridStep across(leftSide.at(gridRow), rightSide.at(gridRow), columns);
    for (int32_t col = 0; col <= columns; ++col) out[col] = across.at(col);
  };
  fillRow(upper, 0);
  for (int32_t gridRow = 0; gridRow < rows; ++gridRow) {
    fillRow(lower, gridRow + 1);
    for (int32_t col = 0; col < columns; ++col) {
      // Tiles are numbered row by row, 256 bytes apart. With 4 columns, row 1 and column 2 is tile
      // 6, which adds 0x600 to the word and leaves the palette byte as it was.
      const uint32_t tile = static_cast<uint32_t>(gridRow * columns + col);
      const uint32_t word = tile < tiles ? f.texture + 256 * tile : f.texture;
      const QuadCorner p0 = toCorner(upper[col]), p1 = toCorner(upper[col + 1]), p2 = toCorner(lower[col + 1]),
                       p3 = toCorner(lower[col]);
      cell(&p0, &p1, &p2, &p3, word);
    }
    // The lower points become the next row's upper ones unchanged, so neighbouring cells share
    // exact corners and no crack opens between them.
    std::swap(upper, lower);
  }
}

void drawFlatGrid(int32_t index, CellDrawer cell, ShadeSelector (*select)(const FaceRef&)) {
  FaceRef r;
  if (!resolve(index, r)) return;
  // Set before drawGrid, because the cell drawers build their jobs from spanShade.
  spanShade = select(r);
  const int32_t noShades[4] = {0, 0, 0, 0};
  drawGrid(r, cell, noShades, true);
}

ShadeSelector rowZero(const FaceRef& r) { return vxShadeSelector(paletteOf(r.face->texture), 0); }
ShadeSelector litRow(const FaceRef& r) { return vxShadeSelector(paletteOf(r.face->texture), faceLevel(r)); }
// Ignores the face's own palette and uses palette 0, row 0.
ShadeSelector basePalette(const FaceRef&) { return vxShadeSelector(0, 0); }

void outline(const ScreenVertex* s, const int32_t* corners, int count, uint32_t colour) {
  for (int k = 0; k < count; ++k) {
    const ScreenVertex& a = s[corners[k]];
    const ScreenVertex& b = s[corners[(k + 1) % count]];
    vxDrawClippedLine(a.x >> 16, a.y >> 16, b.x >> 16, b.y >> 16, colour);
  }
}

// v3 is read for triangles too, but outline is told to use three corners and does not touch it.
// Unless white is asked for, the face's texture word serves as the colour, cut to its low 16 bits.
void wire(int32_t index, bool quad, bool white) {
  FaceRef r;
  if (!resolve(index, r)) return;
  const int32_t corners[4] = {r.face->v0, r.face->v1, r.face->v2, r.face->v3};
  outline(r.screen, corners, quad ? 4 : 3, white ? 0xFFFF : r.face->texture);
}

// ---------------------------------------------------------------- texture regions

struct Region {
  // Arena offsets, with end the first byte past the region.
  uint32_t start, end;
};
// Shared by the texture checks below; it keeps its entries until vxResetTextureRegions clears
// them.
std::vector<Region> g_regions;

}  // namespace

// ---------------------------------------------------------------- mode entries

void vxTriFlatFace(int32_t index) {
  FaceRef r;
  if (resolve(index, r)) vxTriFlat(index, r.face, r.face->texture);
}

void vxQuadFlatFace(int32_t index) {
  FaceRef r;
  if (resolve(index, r)) vxQuadFlat(index, r.face, r.face->texture);
}

// The face argument is ignored: the face is resolved again from the index, so the index alone
// decides what is drawn and colour is the only other input.
void vxTriFlat(int32_t index, const Face*, uint32_t colour) {
  FaceRef r;
  if (!resolve(index, r)) return;
  SpanJob job;
  job.colour = static_cast<uint16_t>(colour);
  // The limit itself is not drawn, so the last row filled is clipBottom - 2; vxTriTextured passes
  // clipBottom and reaches one row further.
  job.limitRow = vxFrameBuffer.clipBottom - 1;
  drawTriangleFace(r, job);
}

void vxQuadFlat(int32_t index, const Face*, uint32_t colour) {
  FaceRef r;
  if (!resolve(index, r)) return;
  SpanJob job;
  job.colour = static_cast<uint16_t>(colour);
  job.limitRow = vxFrameBuffer.clipBottom - 1;
  const Face& f = *r.face;
  const Corner c[4] = {cornerOf(r.screen[f.v0]), cornerOf(r.screen[f.v1]), cornerOf(r.screen[f.v2]),
                       cornerOf(r.screen[f.v3])};
  drawPolygon(c, 4, job);
}

// Draws with whatever spanShade holds, so callers choose the selector first, as the plain, lit and
// fog entries below do.
void vxTriTextured(int32_t index, const Face*) {
  FaceRef r;
  if (!resolve(index, r)) return;
  drawTriangleFace(r, textureJob(SpanKind::Flat, r.face->texture, triangleLines(r.face), kTriangleBorderPoints,
                                 vxFrameBuffer.clipBottom));
}

void vxTriTexturedFace(int32_t index) {
  FaceRef r;
  if (!resolve(index, r)) return;
  spanShade = vxShadeSelector(paletteOf(r.face->texture), 0);
  vxTriTextured(index, r.face);
}

// One light level for the whole face, taken from its face normal, picks the shade row.
void vxTriTexturedLit(int32_t index) {
  FaceRef r;
  if (!resolve(index, r)) return;
  spanShade = vxShadeSelector(paletteOf(r.face->texture), faceLevel(r));
  vxTriTextured(index, r.face);
}

void vxTriTexturedFog(int32_t index) {
  FaceRef r;
  if (!resolve(index, r)) return;
  spanShade = vxFogSelector(paletteOf(r.face->texture));
  vxTriTextured(index, r.face);
}

void vxTriMasked(int32_t index) {
  FaceRef r;
  if (!resolve(index, r)) return;
  spanShade = vxShadeSelector(paletteOf(r.face->texture), 0);
  drawTriangleFace(r, textureJob(SpanKind::Masked, r.face->texture, triangleLines(r.face), kTriangleBorderPoints,
                                 vxFrameBuffer.clipBottom - 1));
}

void vxTriGouraud(int32_t index) {
  FaceRef r;
  if (!resolve(index, r)) return;
  spanShade = vxShadeSelector(paletteOf(r.face->texture), 0);
  // The level replaces the vertex's depth as a 16.16 value, because cornerOf reads depth as the
  // shade. Anything that still needs the real depth has to read it before this face is drawn.
  for (int32_t v : {r.face->v0, r.face->v1, r.face->v2})
    r.screen[v].depth = vertexLevel(r.part, v, r.face->flags) << 16;
  drawTriangleFace(r, textureJob(SpanKind::Gouraud, r.face->texture, triangleLines(r.face), kTriangleBorderPoints,
                                 vxFrameBuffer.clipBottom - 1));
}

void vxQuadGridTextured(int32_t index) { drawFlatGrid(index, vxQuadTextured, rowZero); }
void vxQuadGridLit(int32_t index) { drawFlatGrid(index, vxQuadTextured, litRow); }
void vxQuadGridBase(int32_t index) { drawFlatGrid(index, vxQuadTextured, basePalette); }
void vxQuadGridMasked(int32_t index) { drawFlatGrid(index, vxQuadMasked, rowZero); }
void vxQuadGridMaskedLit(int32_t index) { drawFlatGrid(index, vxQuadMasked, litRow); }

void vxQuadGridGouraud(int32_t index) {
  FaceRef r;
  if (!resolve(index, r)) return;
  spanShade = vxShadeSelector(paletteOf(r.face->texture), 0);
  const Face& f = *r.face;
  const int32_t shades[4] = {vertexLevel(r.part, f.v0, f.flags) << 16, vertexLevel(r.part, f.v1, f.flags) << 16,
                             vertexLevel(r.part, f.v2, f.flags) << 16, vertexLevel(r.part, f.v3, f.flags) << 16};
  // The false keeps the full grid even when all corners coincide, unlike the flat and masked
  // grids.
  drawGrid(r, vxQuadGouraud, shades, false);
}

namespace {

// The whole face as one cell: the repeat bits are cleared on a copy.
template <class CellDrawer>
void drawWholeFace(int32_t index, CellDrawer cellDrawer) {
  FaceRef r;
  if (!resolve(index, r)) return;
  spanShade = rowZero(r);
  const int32_t noShades[4] = {0, 0, 0, 0};
  FaceRef whole = r;
  // The copy lives on the stack, which is enough because drawGrid finishes with it before
  // returning. The shared model face keeps its repeat counts.
  Face single = *r.face;
  single.flags &= ~face::kRepeatMask;
  whole.face = &single;
  drawGrid(whole, cellDrawer, noShades, true);
}

}  // namespace

void vxQuadTexturedFace(int32_t index) { drawWholeFace(index, vxQuadTextured); }
void vxQuadMaskedFace(int32_t index) { drawWholeFace(index, vxQuadMasked); }

void vxTriWire(int32_t index) { wire(index, false, false); }
void vxQuadWire(int32_t index) { wire(index, true, false); }
void vxTriWireWhite(int32_t index) { wire(index, false, true); }
void vxQuadWireWhite(int32_t index) { wire(index, true, true); }

// The caller's flags select between the four-sided and three-sided white outline.
FaceDrawer vxWireDrawerForFace(uint32_t flags) { return (flags & face::kQuad) ? vxQuadWireWhite : vxTriWireWhite; }

// ---------------------------------------------------------------- quad cells

void vxQuadTextured(const QuadCorner* p0, const QuadCorner* p1, const QuadCorner* p2, const QuadCorner* p3,
                    uint32_t textureWord) {
  drawQuadCell(p0, p1, p2, p3,
               textureJob(SpanKind::Flat, textureWord, quadTab, kQuadBorderPoints, vxFrameBuffer.clipBottom - 1));
}

void vxQuadMasked(const QuadCorner* p0, const QuadCorner* p1, const QuadCorner* p2, const QuadCorner* p3,
                  uint32_t textureWord) {
  drawQuadCell(p0, p1, p2, p3,
               textureJob(SpanKind::Masked, textureWord, quadTab, kQuadBorderPoints, vxFrameBuffer.clipBottom - 1));
}

void vxQuadGouraud(const QuadCorner* p0, const QuadCorner* p1, const QuadCorner* p2, const QuadCorner* p3,
                   uint32_t textureWord) {
  drawQuadCell(p0, p1, p2, p3,
               textureJob(SpanKind::Gouraud, textureWord, quadTab, kQuadBorderPoints, vxFrameBuffer.clipBottom - 1));
}

// ---------------------------------------------------------------- clipped spans

void vxFlatSpanClipped(uint16_t* rowAddress, int32_t, int32_t xLeft, int32_t xRight, uint32_t textureWord,
                       const TextureLine* line) {
  // clippedSpan divides by the width and does not test its job for null shades, so both cases are
  // turned away here.
  if (xRight < xLeft || spanShade == 0) return;
  // The caller supplies the texture line itself, so the job needs no line table and no row limit.
  clippedSpan<SpanKind::Flat>(textureJob(SpanKind::Flat, textureWord, nullptr, 0, 0), rowAddress, xLeft, xRight, line, 0, 0);
}

void vxMaskedSpanClipped(uint16_t* rowAddress, int32_t, int32_t xLeft, int32_t xRight, uint32_t textureWord,
                         const TextureLine* line) {
  if (xRight < xLeft || spanShade == 0) return;
  clippedSpan<SpanKind::Masked>(textureJob(SpanKind::Masked, textureWord, nullptr, 0, 0), rowAddress, xLeft, xRight, line, 0, 0);
}

void vxGouraudSpanClipped(uint16_t* rowAddress, int32_t, int32_t xLeft, int32_t xRight, uint32_t textureWord,
                          const TextureLine* line, int32_t shade) {
  if (xRight < xLeft || spanShade == 0) return;
  // The helper takes its shade step from the shared Gouraud state.
  const int64_t n = int64_t{xRight} - xLeft + 1;
  // shade comes in with 8 fraction bits, and clippedSpan expects 16.
  const int64_t left = int64_t{shade} << 8;
  // Builds a right-hand shade from which gouraudStep recovers the shared step exactly. With shade
  // 512, step 64 and 10 pixels, left is 131072 and right 294912, and (1152 - 512) / 10 is 64
  // again.
  const int64_t right = left + ((int64_t{gouraudSpanState.shadeStep} * n) << 8);
  clippedSpan<SpanKind::Gouraud>(textureJob(SpanKind::Gouraud, textureWord, nullptr, 0, 0), rowAddress, xLeft, xRight, line, left, right);
}

// ---------------------------------------------------------------- lines

void vxDrawClippedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  const FrameBuffer& fb = vxFrameBuffer;
  if (!fb.base) return;
  const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  // The longer direction is the main one and advances a pixel per step, which leaves no gaps; an
  // exact diagonal walks along y.
  const bool alongX = std::llabs(dy) < std::llabs(dx);
  const int64_t steps = alongX ? std::llabs(dx) : std::llabs(dy);
  // A line of no length draws nothing, and the division below is spared a zero.
  if (steps == 0) return;
  const int64_t direction = (alongX ? dx : dy) < 0 ? -1 : 1;
  // Cross movement per step with 8 fraction bits. For dx = 100 and dy = 30 it is 7680 / 100 = 76,
  // and at step 99 the line has moved 7524 >> 8 = 29 rows.
  const int64_t increment = ((alongX ? dy : dx) * 256) / steps;
  // Only the steps whose main coordinate lies inside the clip can write.
  const int64_t mainStart = alongX ? x0 : y0, mainLimit = alongX ? fb.clipRight : fb.clipBottom;
  // The end point itself is left out, so in a closed outline the next line draws the shared
  // corner.
  int64_t first = 0, last = steps - 1;
  // Solves 1 <= main <= mainLimit - 1 for the step number. Starting at -5 with a limit of 320,
  // steps 6 to 324 remain, which are pixels 1 to 319. A line far off screen thus costs no loop
  // time.
  if (direction > 0) {
    first = std::max<int64_t>(first, 1 - mainStart);
    last = std::min<int64_t>(last, mainLimit - 1 - mainStart);
  } else {
    first = std::max<int64_t>(first, mainStart - (mainLimit - 1));
    last = std::min<int64_t>(last, mainStart - 1);
  }
  const ptrdiff_t pitch = fb.pitch / 2;
  const uint16_t pixel = static_cast<uint16_t>(colour);
  for (int64_t i = first; i <= last; ++i) {
    const int64_t main = mainStart + direction * i;
    const int64_t cross = (alongX ? y0 : x0) + ((i * increment) >> 8);
    const int64_t column = alongX ? main : cross, row = alongX ? cross : main;
    // The cross coordinate is not covered by the step range and has to be tested at each pixel.
    if (column > 0 && column < fb.clipRight && row > 0 && row < fb.clipBottom) fb.base[row * pitch + column] = pixel;
  }
}

void vxQueueTriWire(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) {
  // Three line records per triangle; the list is never drawn, only counted.
  wireLineCount = std::min(wireLineCount + 3, kWireLineRecords);
}

// ---------------------------------------------------------------- texture regions

void vxResetTextureRegions() { g_regions.clear(); }

void vxAddTextureRegion(uint32_t start, uint32_t end) {
  // Empty or reversed ranges are dropped.
  if (end <= start) return;
  // Only an exact repeat is skipped; overlapping regions are kept side by side, and the first
  // match wins in vxTextureTilesAvailable.
  for (const Region& r : g_regions)
    if (r.start == start && r.end == end) return;
  g_regions.push_back({start, end});
}

void vxAddModelTextureRegion(const ModelImage* model) {
  // A model without a texture block has nothing to register.
  if (!model || model->textureBlockOffset < 0 || model->textureBlockSize <= 0) return;
  // The block offset counts from the start of the model image, so the model's own arena offset is
  // added.
  const uint32_t start = plat::arenaOffset(model) + static_cast<uint32_t>(model->textureBlockOffset);
  vxAddTextureRegion(start, start + static_cast<uint32_t>(model->textureBlockSize));
}

bool vxTexturePageKnown(uint32_t tile) {
  // Offset 0 stands for no page, and a page offset has a zero low byte.
  if (tile == 0 || (tile & 0xFF) != 0) return false;
  // The whole 256-byte page has to fit. In a region from 0x1000 to 0x1250, tiles 0x1000 and 0x1100
  // pass and 0x1200 fails. Testing end >= 256 first keeps the unsigned subtraction from wrapping.
  auto holds = [tile](uint32_t start, uint32_t end) { return tile >= start && end >= 256 && tile <= end - 256; };
  const int32_t parts = texturePartTable.count;
  // address holds one entry more than there are parts, the last being the end of the final part.
  if (parts > 0 && holds(texturePartTable.address[0], texturePartTable.address[parts])) return true;
  for (const Region& r : g_regions)
    if (holds(r.start, r.end)) return true;
  return tile == vxDefaultTexturePage() || vxTextureAnimHolds(tile);
}

// Counts the tiles from this one to the end of its part or region. drawGrid uses the count to
// avoid running into whatever follows the block.
uint32_t vxTextureTilesAvailable(uint32_t textureWord) {
  const uint32_t tile = textureWord & ~0xFFu;
  // At least 1, even when less than a full page remains, so the face's own tile always counts.
  auto tilesTo = [tile](uint32_t end) { return std::max<uint32_t>((end - tile) / 256, 1); };
  const int32_t parts = texturePartTable.count;
  if (parts > 0 && tile >= texturePartTable.address[0] && tile < texturePartTable.address[parts]) {
    const uint32_t* begin = texturePartTable.address;
    // The first address above tile is the end of the part that holds it; tile is below
    // address[parts], so one is always found. With addresses 0x1000, 0x1400 and 0x2000, tile
    // 0x1200 ends at 0x1400 and has 2 tiles.
    const uint32_t* next = std::upper_bound(begin, begin + parts + 1, tile);
    return tilesTo(*next);
  }
  for (const Region& r : g_regions)
    if (tile >= r.start && tile < r.end) return tilesTo(r.end);
  // For an unknown page the answer is a single tile, so a grid repeats its first tile in all
  // cells.
  return 1;
}

// ---------------------------------------------------------------- the table

constinit std::array<FaceDrawer, kRenderModes> renderModeTable = {
    vxTriFlatFace,      vxTriFlatFace,       vxTriFlatFace,      vxTriWire,          // 0-3
    vxTriMasked,        vxTriMasked,         vxTriMasked,        vxTriWire,          // 4-7
    vxTriTexturedFace,  vxTriTexturedLit,    vxTriGouraud,       vxTriTexturedFog,   // 8-11
    vxTriMasked,        vxTriMasked,         vxTriMasked,        vxTriWire,          // 12-15
    vxQuadFlatFace,     vxQuadFlatFace,      vxQuadFlatFace,     vxQuadWire,         // 16-19
    vxQuadGridMasked,   vxQuadGridMasked,    vxQuadGridMasked,   vxQuadWire,         // 20-23
    vxQuadGridTextured, vxQuadGridLit,       vxQuadGridGouraud,  vxQuadGridBase,     // 24-27
    vxQuadGridMasked,   vxQuadGridMaskedLit, vxQuadGridMasked,   vxQuadWire,         // 28-31
};
