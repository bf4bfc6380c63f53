/*
 * Text helpers for messages and arguments. Case folding touches only ASCII A–Z, whatever the
 * locale. Numbers are parsed and printed through from_chars and to_chars, which ignore the locale
 * and print the shortest text that reads back as the same value.
 */
#include "text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace cli {

namespace {

// Bytes at 0x80 and above stay unchanged, so UTF-8 text passes through untouched.
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The shortest text that reads back as the same value.
template <class Number>
std::string Shortest(Number value) {
  char buffer[32];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  // Thirty-two characters hold any shortest float or double, so "?" appears only if that stops
  // holding.
  if (ec != std::errc()) return "?";
  return std::string(buffer, ptr);
}

}  // namespace

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerChar(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::optional<double> ParseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // from_chars takes no leading '+'; accept one, but not "+-1".
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-') return std::nullopt;
  }
  double value = 0.0;
  const char* end = text.data() + text.size();
  // The general format accepts both fixed and exponent forms. "inf" and "nan" parse here but fail
  // the isfinite test, and "1e400" is rejected with an out-of-range error.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> ParseIndex(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Checking for digits first rejects "-1", which from_chars would accept. "2147483648" fails as
  // out of range.
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash itself is escaped, as "\x5c", so every backslash in the output starts an
    // escape.
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

std::string FormatValue(float value) { return Shortest(value); }

std::string FormatDouble(double value) { return Shortest(value); }

std::string WrapList(std::string_view lead, const std::vector<std::string>& items, std::size_t indent) {
  constexpr std::size_t kWidth = 80;
  std::string out(indent, ' ');
  out += lead;
  std::size_t column = out.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    // The column equals indent plus the lead's width only right after the lead or after a wrap.
    // The first item on a line is never wrapped, even when it is wider than 80.
    const bool first_on_line = column == indent + lead.size();
    // With indent 2 and the lead "a: ", a 7-character item at column 75 needs 75 + 1 + 7 = 83
    // columns. That exceeds 80, so the item moves to a new line starting at column 5.
    if (!first_on_line && column + 1 + item.size() > kWidth) {
      out += "\n" + std::string(indent + lead.size(), ' ');
      column = indent + lead.size();
    } else if (!first_on_line) {
      out += ' ';
      ++column;
    }
    out += item;
    column += item.size();
  }
  return out + "\n";
}

std::string FormatDb(double linear) {
  // The negated test catches zero, negative values and NaN. For example, 0.5 gives "-6.0".
  if (!(linear > 0.0)) return "-inf";
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.1f", 20.0 * std::log10(linear));
  return buffer;
}

}  // namespace cli
