// The system's text for a Windows error code, on one line.
#pragma once

#include <windows.h>

#include <string>

namespace vorlix {

inline std::string WindowsErrorText(DWORD code) {
  char text[256] = {};
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof(text), nullptr);
  std::string s(text, length < sizeof(text) ? length : sizeof(text) - 1);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
  return s.empty() ? "error " + std::to_string(code) : s;
}

}  // namespace vorlix
