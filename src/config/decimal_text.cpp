/*
 * Parses a number in one pass from left to right: blanks, sign, whole digits, fraction, then
 * whatever is left must be the unit or nothing. Letters and digits are compared as plain ASCII, so
 * no locale takes part. For " -6.52 dB " the value grows 6, 6.5, 6.52, the rest trims to "dB", and
 * the sign is applied last.
 */
#include "config/decimal_text.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_in_any_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<double> decimal_from_text(std::string_view text, std::string_view unit) {
    std::size_t at = 0;
    while (at < text.size() && blank(text[at])) ++at;
    double sign = 1;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        sign = text[at] == '-' ? -1 : 1;
        ++at;
    }
    double value = 0;
    int whole_digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Leading zeros count as well: "0000000001" has ten digits and is refused.
        if (++whole_digits > 9) {
            return std::nullopt;
        }
        value = value * 10 + (text[at] - '0');
    }
    // Also refuses a blank after the sign, as in "- 5", since the digits must follow it directly.
    if (whole_digits == 0) {
        return std::nullopt;
    }
    if (at < text.size() && text[at] == '.') {
        double scale = 0.1;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            value += (text[at] - '0') * scale;
            scale /= 10;
        }
    }
    std::string_view rest = text.substr(at);
    while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && blank(rest.back())) rest.remove_suffix(1);
    // With an empty unit only an empty rest passes, so "5 dB" is then refused.
    if (!rest.empty() && !same_in_any_case(rest, unit)) {
        return std::nullopt;
    }
    return sign * value;
}
