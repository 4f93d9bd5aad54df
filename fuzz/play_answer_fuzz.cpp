#include "backends/system_ports.h"
#include "playback/play_link.h"
#include "text/text.h"
#include "text/utf8_gbk.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Walks GBK characters the way the text rules count them: a lead byte and the byte
// after it are one character, a lead byte at the very end is one on its own.
// Returns false when `end` falls inside a character.
bool CountCharacters(std::string_view text, std::size_t end, std::size_t& count) {
    std::size_t at = 0;
    count = 0;
    while (at < end) {
        at +=
            zefra::IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
        ++count;
    }
    return at == end;
}

// The message box's cut: at most kMaxErrorCharacters whole characters, a prefix, and
// only shorter than the text when the limit is reached.
void CheckErrorCut(const zefra::Text& text) {
    const zefra::Text shown = zefra::FirstCharacters(text, zefra::kMaxErrorCharacters);
    std::size_t characters = 0;
    if (text.compare(0, shown.size(), shown) != 0 ||
        !CountCharacters(text, shown.size(), characters) ||
        characters > zefra::kMaxErrorCharacters ||
        (shown.size() < text.size() && characters != zefra::kMaxErrorCharacters)) {
        __builtin_trap();
    }
}

} // namespace

// Input: one byte choosing the play mode (1 to 4), then the service's answer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int mode = data[0] % 4 + 1;
    const zefra::Text answer(reinterpret_cast<const char*>(data) + 1, size - 1);
    const zefra::PlayAnswer cut = zefra::CutPlayAnswer(answer);
    if (answer.find(cut.text) == zefra::Text::npos) {
        __builtin_trap();
    }
    if (cut.error) {
        // An error answer has "errinfo" beyond position 100.
        if (answer.find("errinfo", 100) == zefra::Text::npos) {
            __builtin_trap();
        }
        zefra::Text text = cut.text;
        if (mode == 2 || mode == 3) {
            text = zefra::PercentDecodeUtf8(text, zefra::SystemCodePage());
        }
        CheckErrorCut(text);
    }
    return 0;
}
