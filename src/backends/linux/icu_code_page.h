// Code-page conversions over ICU: UTF-8 with U+FFFD for malformed input, and the
// Windows 936 table ("windows-936": the euro sign at 0x80) giving the bytes that the
// Windows functions give, best fits and the composite check included.
#pragma once

#include "text/code_page.h"

namespace zefra::linux_backend {

class IcuCodePage final : public CodePage {
public:
    std::size_t Utf8ToUtf16(const unsigned char* source, std::size_t count, char16_t* destination,
                            std::size_t capacity) override;
    std::size_t Utf16ToGbk(const char16_t* source, std::size_t count, char* destination,
                           std::size_t capacity) override;
    std::size_t GbkToUtf16(const char* source, std::size_t count, char16_t* destination,
                           std::size_t capacity) override;
};

} // namespace zefra::linux_backend
