#pragma once
#include <cstdint>

// The toolkit's colour value: red in the lowest byte, then green, then blue.
using TColor = std::int32_t;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clGreen = 0x008000;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlack = 0x000000;
// System colours carry 0x80 in the high byte (their index below it).
constexpr TColor clActiveCaption = static_cast<TColor>(0x80000002u);
constexpr TColor clDefault = 0x20000000;

// A colour resolved to plain 0xRRGGBB: a system colour becomes its RGB value
// here, any other value keeps its low 24 bits in red, green, blue order.
constexpr std::uint32_t ColorToRGB(TColor color) {
  if ((static_cast<std::uint32_t>(color) & 0xFF000000u) == 0x80000000u) {
    switch (color & 0xFF) {
      case 2:  // active caption
        return 0x99B4D1;
      case 15:  // button face
        return 0xF0F0F0;
      default:
        return 0xC0C0C0;
    }
  }
  if (color == clDefault) return 0xF0F0F0;
  const auto c = static_cast<std::uint32_t>(color);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
