// Decimal numbers written in settings and tags, read the same in every
// locale (no strtod, which takes a decimal comma where the game's locale
// says so): "-18", "+3.5", " -6.52 dB ", ".5" is not one.
//
//   if (auto gain = decimal_from_text(text, "dB")) ...   // the unit may follow, in any case
#pragma once

#include <optional>
#include <string_view>

// [blanks] [sign] digits [. digits] [blanks] [unit] [blanks], and nothing
// else; at most 9 digits before the point. The unit, compared in any letter
// case, may be left out; "" takes none.
std::optional<double> decimal_from_text(std::string_view text, std::string_view unit);
