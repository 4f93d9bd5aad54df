// The platform's code-page conversions, shaped like the two-call pattern that the
// conversion routines use: with no destination (capacity 0) an operation answers the
// size it needs, with a destination of that size it converts.
#pragma once

#include <cstddef>

namespace zefra {

class CodePage {
public:
    virtual ~CodePage() = default;

    // UTF-8 bytes to UTF-16 units. Malformed sequences become U+FFFD; never fails.
    // Returns the number of units that the whole input converts to (capacity 0), or
    // the number written (at most `capacity`). 0 for an empty input.
    virtual std::size_t Utf8ToUtf16(const unsigned char* source, std::size_t count,
                                    char16_t* destination, std::size_t capacity) = 0;

    // UTF-16 units to code page 936 as the Windows function with the composite check
    // gives them: a unit and the next that Unicode composes into a character that 936
    // has bytes for (a best fit included) become those bytes; a character that 936
    // lacks becomes its best fit where the system has one, else one "?" per unit,
    // surrogates and default-ignorable characters included. The contract suite's table
    // (tests/contract/fixtures/code_page_936.inc) holds the bytes expected. Returns the
    // byte count needed (capacity 0) or written. 0 for no units.
    virtual std::size_t Utf16ToGbk(const char16_t* source, std::size_t count, char* destination,
                                   std::size_t capacity) = 0;

    // Code page 936 bytes to UTF-16 units, for showing texts. A sequence that 936 does
    // not define becomes a replacement character of the platform's choice; never
    // fails. Returns the units needed (capacity 0) or written. 0 for no bytes.
    virtual std::size_t GbkToUtf16(const char* source, std::size_t count, char16_t* destination,
                                   std::size_t capacity) = 0;
};

} // namespace zefra
