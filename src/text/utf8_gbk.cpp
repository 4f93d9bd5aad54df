#include "text/utf8_gbk.h"

#include "text/percent.h"

namespace zefra {

Text PercentDecodeUtf8(const Text& text, CodePage& codePage) {
    return Utf8ToGbk(BytesFromText(PercentDecode(text)), codePage);
}

Text Utf8ToGbk(const Bytes& bytes, CodePage& codePage) {
    return WideToGbk(Utf8ToWide(bytes, codePage), codePage);
}

Bytes Utf8ToWide(const Bytes& bytes, CodePage& codePage) {
    if (bytes.empty()) {
        return {};
    }
    const std::size_t units = codePage.Utf8ToUtf16(bytes.data(), bytes.size(), nullptr, 0);
    if (units == 0) {
        return {};
    }
    std::u16string wide(units, u'\0');
    const std::size_t written =
        codePage.Utf8ToUtf16(bytes.data(), bytes.size(), wide.data(), units);
    Bytes result(written * 2, 0);
    for (std::size_t i = 0; i < written; ++i) {
        result[2 * i] = static_cast<unsigned char>(wide[i] & 0xFF);
        result[2 * i + 1] = static_cast<unsigned char>(wide[i] >> 8);
    }
    return result;
}

Text WideToGbk(const Bytes& bytes, CodePage& codePage) {
    const std::size_t units = bytes.size() / 2;
    if (units == 0) {
        return {};
    }
    std::u16string wide(units, u'\0');
    for (std::size_t i = 0; i < units; ++i) {
        wide[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return Utf16ToGbk(wide, codePage);
}

Text Utf16ToGbk(std::u16string_view wide, CodePage& codePage) {
    if (wide.empty()) {
        return {};
    }
    const std::size_t needed = codePage.Utf16ToGbk(wide.data(), wide.size(), nullptr, 0);
    if (needed == 0) {
        return {};
    }
    Text gbk(needed, '\0');
    gbk.resize(codePage.Utf16ToGbk(wide.data(), wide.size(), gbk.data(), needed));
    return TextUpToZero(gbk);
}

std::u16string GbkToUtf16(const Text& text, CodePage& codePage) {
    if (text.empty()) {
        return {};
    }
    const std::size_t units = codePage.GbkToUtf16(text.data(), text.size(), nullptr, 0);
    std::u16string wide(units, u'\0');
    if (units != 0) {
        wide.resize(codePage.GbkToUtf16(text.data(), text.size(), wide.data(), units));
    }
    return wide;
}

bool IsWellFormedUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

} // namespace zefra
