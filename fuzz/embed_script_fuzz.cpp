#include "backends/linux/gbk_utf8.h"
#include "playback/show_in_page.h"

#include <cstddef>
#include <cstdint>
#include <jsc/jsc.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Context = std::unique_ptr<JSCContext, ObjectUnref>;
using Value = std::unique_ptr<JSCValue, ObjectUnref>;

// A document whose body records every innerHTML assignment, and a fingerprint of
// everything the script could touch besides: the globals, the document, the body and
// its style.
constexpr char kStub[] =
    "var captured = undefined, sets = 0;"
    "var document = {body: {style: {}, set innerHTML(v) { captured = v; ++sets; }}};";
constexpr char kFingerprint[] =
    "JSON.stringify([Object.getOwnPropertyNames(globalThis), Object.keys(document),"
    " Object.getOwnPropertyNames(document.body), document.body.style, sets, typeof captured])";

JSCContext* SharedContext() {
    static const Context context(jsc_context_new());
    return context.get();
}

// The UTF-8 text of a value, zero characters included; nothing after an exception.
std::optional<std::string> Evaluate(JSCContext* context, std::string_view code) {
    jsc_context_clear_exception(context);
    const Value value(jsc_context_evaluate(context, code.data(), static_cast<gssize>(code.size())));
    if (jsc_context_get_exception(context) != nullptr || !value ||
        !jsc_value_is_string(value.get())) {
        return std::nullopt;
    }
    GBytes* bytes = jsc_value_to_string_as_bytes(value.get());
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string text(data == nullptr ? "" : data, size);
    g_bytes_unref(bytes);
    return text;
}

// The attribute value with the escaper's five entities decoded; nothing when an "&"
// begins anything else.
std::optional<std::string> DecodeAttribute(std::string_view value) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string decoded;
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] != '&') {
            decoded.push_back(value[i++]);
            continue;
        }
        bool known = false;
        for (const auto& [entity, character] : kEntities) {
            if (value.substr(i, entity.size()) == entity) {
                decoded.push_back(character);
                i += entity.size();
                known = true;
                break;
            }
        }
        if (!known) {
            return std::nullopt;
        }
    }
    return decoded;
}

// The src of the one IFRAME that `html` consists of; nothing when it is anything else.
std::optional<std::string> IframeSource(std::string_view html) {
    constexpr std::string_view kOpen = "<IFRAME ";
    constexpr std::string_view kClose = "></IFRAME>";
    constexpr std::string_view kSrc = " src=\"";
    if (!html.starts_with(kOpen) || !html.ends_with(kClose) ||
        html.find('<', 1) != html.size() - kClose.size() + 1) {
        return std::nullopt;
    }
    const std::size_t begin = html.find(kSrc);
    if (begin == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t valueBegin = begin + kSrc.size();
    const std::size_t end = html.find('"', valueBegin);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return DecodeAttribute(html.substr(valueBegin, end - valueBegin));
}

} // namespace

// The engine keeps malloc'd memory reachable only from its own heap, which the leak
// checker does not scan: it would report a leak after most inputs, and checking costs
// some fifty times the input itself.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zefra::linux_backend::GbkFromUtf8;
    using zefra::linux_backend::Utf8FromGbk;
    // The system's texts end at their first zero byte; so do the addresses it shows.
    const zefra::Text address =
        zefra::TextUpToZero(std::string_view(reinterpret_cast<const char*>(data), size));
    JSCContext* context = SharedContext();

    // The fingerprints of a fresh stub, and of one that went through exactly what the
    // script may do: the two style properties and one assignment of a string.
    static const std::string untouched =
        Evaluate(context, std::string(kStub) + kFingerprint).value_or("");
    static const std::string shown =
        Evaluate(context, std::string(kStub) +
                              "document.body.style.margin = '0px';"
                              "document.body.style.overflow = 'hidden';"
                              "document.body.innerHTML = '';" +
                              kFingerprint)
            .value_or("");
    if (untouched.empty() || Evaluate(context, std::string(kStub) + kFingerprint) != untouched) {
        __builtin_trap();
    }

    // The script's completion value means nothing; what it throws and changes does.
    jsc_context_clear_exception(context);
    const std::string script = Utf8FromGbk(zefra::EmbedScript(address));
    const Value ignored(
        jsc_context_evaluate(context, script.data(), static_cast<gssize>(script.size())));
    if (jsc_context_get_exception(context) != nullptr || Evaluate(context, kFingerprint) != shown) {
        __builtin_trap();
    }

    const std::optional<std::string> html = Evaluate(context, "captured");
    const std::optional<std::string> source = html ? IframeSource(*html) : std::nullopt;
    if (!source) {
        __builtin_trap();
    }
    // The page must get the address as the backend converts any text; an address that
    // survives the trip to UTF-8 and back must come back byte for byte.
    const std::string converted = Utf8FromGbk(address);
    if (*source != converted ||
        (GbkFromUtf8(converted) == address && GbkFromUtf8(*source) != address)) {
        __builtin_trap();
    }
    return 0;
}
