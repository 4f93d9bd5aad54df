// GBK texts of the core to UTF-8 strings of GTK and the web engine, and back.
#pragma once

#include "text/text.h"

#include <string>
#include <string_view>

namespace zefra::linux_backend {

std::string Utf8FromGbk(std::string_view gbk);
Text GbkFromUtf8(std::string_view utf8);

} // namespace zefra::linux_backend
