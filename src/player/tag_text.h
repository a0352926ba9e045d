// Title and artist tags, read from inside a music file, made into text the
// player can show. A tag is outside input: any bytes, any length.
//
//   std::string title = tag_text(audio_stream_tags(stream).title);  // "" when nothing is left
#pragma once

#include <cstddef>
#include <string>

// The most characters a tag keeps; the rest is cut.
constexpr std::size_t MAX_TAG_CHARACTERS = 128;

// The tag as UTF-8 text. The tag is read as UTF-8, or, where it is not valid
// UTF-8, as text in the ANSI code page. Control and formatting characters are
// dropped, runs of blanks become one space, blanks at the ends go, and at
// most MAX_TAG_CHARACTERS characters stay.
std::string tag_text(const std::string& tag);
