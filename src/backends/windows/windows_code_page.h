// Code-page conversions over the system's own MultiByteToWideChar and
// WideCharToMultiByte: UTF-8 (code page 65001) and the 936 table.
#pragma once

#include "text/code_page.h"

namespace zefra::windows_backend {

// Inputs and outputs beyond INT_MAX units are cut there: the system functions count
// in int. No text of this system comes near that size.
class WindowsCodePage final : public CodePage {
public:
    std::size_t Utf8ToUtf16(const unsigned char* source, std::size_t count, char16_t* destination,
                            std::size_t capacity) override;
    std::size_t Utf16ToGbk(const char16_t* source, std::size_t count, char* destination,
                           std::size_t capacity) override;
    std::size_t GbkToUtf16(const char* source, std::size_t count, char16_t* destination,
                           std::size_t capacity) override;
};

} // namespace zefra::windows_backend
