// The list reader and the decisions on any input: the first line is a request's address
// and the second its page's, the rest a list. Nothing may crash, and an address that a
// list's exception for every address lets through is never blocked.
#include "filtering/element_hiding.h"
#include "filtering/filter_rules.h"
#include "filtering/request_filter.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto line = [&input] {
        const std::size_t end = std::min(input.find('\n'), input.size());
        const std::string_view first = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        return first;
    };
    const std::string_view address = line();
    const std::string_view page = line();
    zefra::FilterList list = zefra::ParseFilterList(input);
    {
        const zefra::RequestFilter filter({&list});
        const zefra::ElementHiding hiding({&list});
        for (std::size_t kind = 0; kind < zefra::kRequestKinds; ++kind) {
            (void)filter.Blocks({address, page, static_cast<zefra::RequestKind>(kind)});
        }
        (void)filter.HidingOn(page);
        (void)hiding.StyleSheetFor(address, true);
    }
    zefra::ParseFilterRule("@@*", list);
    const zefra::RequestFilter excepted({&list});
    if (excepted.Blocks({address, page, zefra::RequestKind::Script})) {
        // Only an important rule may beat the exception for every address.
        bool important = false;
        for (const zefra::NetworkRule& rule : list.network) {
            important = important || rule.important;
        }
        if (!important) {
            __builtin_trap();
        }
    }
    return 0;
}
