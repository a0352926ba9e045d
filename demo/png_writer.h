// Writes 8-bit RGB pixels as a PNG file (stored, uncompressed deflate blocks:
// screenshots are small and this needs no compression library).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `rgb` holds width * height * 3 bytes, rows top to bottom. False when the
// file cannot be written.
bool write_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);
