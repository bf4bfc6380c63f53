// Small text helpers: case-insensitive comparison, numbers, decibels.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

std::string Lower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// A whole string that is a finite decimal number ("12", "-0.5", "1e3"); nothing else.
std::optional<double> ParseNumber(std::string_view text);
// A whole string of decimal digits that fits in an int.
std::optional<int> ParseIndex(std::string_view text);

// `text` with every byte outside printable ASCII, and the backslash, written as
// \xNN: text read from a file goes into messages this way, so that it cannot act on
// the terminal showing them.
std::string Printable(std::string_view text);

// The shortest text that reads back as the same float ("0.25", "1000", "-18").
std::string FormatValue(float value);
// The shortest text that reads back as the same double ("1.99999", "1e+300").
std::string FormatDouble(double value);
// A level in dBFS with one decimal, "-inf" for silence.
std::string FormatDb(double linear);

// `lead` and `items` joined by ", ", wrapped into lines of at most 80 columns, each
// line indented by `indent` spaces and the later ones also by the width of `lead`.
std::string WrapList(std::string_view lead, const std::vector<std::string>& items, std::size_t indent);

// The text of a fixed-size, possibly unterminated character field.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}

}  // namespace cli
