#include "backends/linux/renderer_choice.h"

#include <cstdlib>
#include <cstring>
#include <glib.h>

namespace zefra::linux_backend {

std::string RendererFor(const RendererFacts& facts) {
    if (facts.userChoice != nullptr && facts.userChoice[0] != '\0') {
        return {};
    }
    const bool softwareForced = facts.softwareGlForced != nullptr &&
                                facts.softwareGlForced[0] != '\0' &&
                                std::strcmp(facts.softwareGlForced, "0") != 0;
    return softwareForced || !facts.hasRenderNode ? "cairo" : "";
}

bool HasRenderNode(const char* directory) {
    GDir* dir = g_dir_open(directory, 0, nullptr);
    if (dir == nullptr) {
        return false;
    }
    bool found = false;
    while (const char* name = g_dir_read_name(dir)) {
        if (g_str_has_prefix(name, "renderD")) {
            found = true;
            break;
        }
    }
    g_dir_close(dir);
    return found;
}

void ChooseRenderer() {
    const std::string renderer = RendererFor(
        {std::getenv("GSK_RENDERER"), std::getenv("LIBGL_ALWAYS_SOFTWARE"), HasRenderNode()});
    if (!renderer.empty()) {
        g_setenv("GSK_RENDERER", renderer.c_str(), TRUE);
    }
}

} // namespace zefra::linux_backend
