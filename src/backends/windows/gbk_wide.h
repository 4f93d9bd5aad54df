// GBK texts of the core to the UTF-16 of the system's wide functions, and back, through
// the program's code page 936 (the process's ANSI code page is whatever the system runs
// with: 1252 under Wine by default).
#pragma once

#include "text/text.h"

#include <string>
#include <string_view>

namespace zefra::windows_backend {

std::wstring WideFromGbk(const Text& gbk);
Text GbkFromWide(std::wstring_view wide);
// For standard error, which the log readers take as UTF-8, and the UTF-8 files of the
// host. Ill-formed input gives U+FFFD where it is ill-formed.
std::string Utf8FromWide(std::wstring_view wide);
std::wstring WideFromUtf8(std::string_view utf8);

} // namespace zefra::windows_backend
