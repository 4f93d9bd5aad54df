// The texts that the window shows and reads: GBK on the core's side, UTF-16 for the
// system's wide functions. Code page 936 is named explicitly, since the process's ANSI
// code page is whatever the system runs with (1252 under Wine by default).
#pragma once

#include "text/text.h"

#include <string>
#include <string_view>

namespace zefra::windows_backend {

// A byte sequence that 936 does not define becomes the system's replacement character.
std::wstring WideFromGbk(const Text& gbk);
// A character that 936 lacks becomes the system's default character ("?").
Text GbkFromWide(std::wstring_view wide);
// For standard error, which the log readers take as UTF-8.
std::string Utf8FromWide(std::wstring_view wide);

} // namespace zefra::windows_backend
