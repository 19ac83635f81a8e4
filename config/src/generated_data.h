// Data that the build turns into sources (see config/CMakeLists.txt).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace config::generated {

// dist-stub/index.html compressed with Brotli.
std::span<const std::uint8_t> placeholder_page_brotli() noexcept;
// desktop-icons/32x32.png decoded: 32 x 32 RGBA, rows from top to bottom.
const std::array<std::uint8_t, 4 * 32 * 32>& default_icon_rgba() noexcept;

}  // namespace config::generated
