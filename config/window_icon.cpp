/*
 * Rasterises the 32 x 32 icon by supersampling. Each pixel takes 4 x 4 sample points, counts those
 * inside the rounded square and those also on the mark, and turns the counts into colour and
 * alpha. The inside tests are pure functions of a point in pixel units, so every call draws the
 * same pixels.
 */
#include "config/window_icon.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace veldrin::config {

namespace {

constexpr int kSize = 32;
constexpr int kSamples = 4;  // 4 x 4 samples a pixel give the edges their anti-aliasing
constexpr double kCornerRadius = 7.0;
constexpr double kHexagonRadius = 10.5;  // centre to corner
constexpr double kStrokeHalfWidth = 1.1;
constexpr double kDotRadius = 2.6;
constexpr double kPi = 3.14159265358979323846;

struct Point {
  double x, y;
};

bool inside_rounded_square(Point p) {
  // dx and dy measure how far the point lies outside the square inset by the corner radius. Only
  // in a corner zone can both be non-zero, and there the test becomes a circle of radius 7.
  const double dx = std::max({kCornerRadius - p.x, p.x - (kSize - kCornerRadius), 0.0});
  const double dy = std::max({kCornerRadius - p.y, p.y - (kSize - kCornerRadius), 0.0});
  return p.x >= 0 && p.x <= kSize && p.y >= 0 && p.y <= kSize &&
         dx * dx + dy * dy <= kCornerRadius * kCornerRadius;
}

double distance_to_segment(Point p, Point a, Point b) {
  const double vx = b.x - a.x, vy = b.y - a.y;
  // Projects p onto a-b, clamped to the ends, so the result is the distance to the nearest point
  // of the segment rather than of the infinite line.
  const double t =
      std::clamp(((p.x - a.x) * vx + (p.y - a.y) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  const double dx = p.x - (a.x + t * vx), dy = p.y - (a.y + t * vy);
  return std::sqrt(dx * dx + dy * dy);
}

// A pointy-top hexagon outline and the dot, both centred.
bool inside_mark(Point p) {
  constexpr Point centre{kSize / 2.0, kSize / 2.0};
  const double to_centre = std::hypot(p.x - centre.x, p.y - centre.y);
  if (to_centre <= kDotRadius) return true;
  std::array<Point, 6> corners{};
  for (int i = 0; i < 6; ++i) {
    // With i = 0 the angle is -90°, the corner straight above the centre at (16, 5.5), since y
    // grows downward.
    const double angle = kPi / 3.0 * i - kPi / 2.0;
    corners[i] = {centre.x + kHexagonRadius * std::cos(angle),
                  centre.y + kHexagonRadius * std::sin(angle)};
  }
  for (int i = 0; i < 6; ++i) {
    if (distance_to_segment(p, corners[i], corners[(i + 1) % 6]) <= kStrokeHalfWidth) return true;
  }
  return false;
}

}  // namespace

WindowIcon draw_window_icon() {
  constexpr std::array<double, 3> kBackground = {0x09, 0x09, 0x09};
  constexpr std::array<double, 3> kMark = {0xf4, 0xf4, 0xf5};
  WindowIcon icon{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4)};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int square = 0, mark = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at the centres of a 4 x 4 grid within the pixel, at offsets 0.125, 0.375,
          // 0.625 and 0.875.
          const Point p{x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples};
          if (!inside_rounded_square(p)) continue;
          ++square;
          if (inside_mark(p)) ++mark;
        }
      }
      std::uint8_t* pixel = &icon.rgba[static_cast<std::size_t>(y * kSize + x) * 4];
      // Colour is the mark's share of the covered samples; alpha is the square's coverage.
      const double mark_share = square == 0 ? 0.0 : static_cast<double>(mark) / square;
      // A mark share of 0.5 gives red 9 + 235 × 0.5 = 126.5, which rounds to 127.
      for (int c = 0; c < 3; ++c) {
        pixel[c] = static_cast<std::uint8_t>(
            std::lround(kBackground[c] + (kMark[c] - kBackground[c]) * mark_share));
      }
      // All 16 samples covered give alpha 255, and 8 give lround(127.5) = 128.
      pixel[3] = static_cast<std::uint8_t>(std::lround(255.0 * square / (kSamples * kSamples)));
    }
  }
  return icon;
}

}  // namespace veldrin::config
