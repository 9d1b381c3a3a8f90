#pragma once
// The launcher's icon, drawn in code: the window's and the tray item's.

#include <cstdint>
#include <vector>

namespace veldrin::config {

// 32 x 32 pixels, RGBA, row after row.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// A light grey (#f4f4f5) hexagon outline with a centre dot on a near-black (#090909) square
// with rounded, anti-aliased corners.
WindowIcon draw_window_icon();

}  // namespace veldrin::config
