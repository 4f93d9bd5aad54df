// The window's renderer: GTK's software renderer where OpenGL would be software too,
// GTK's own choice elsewhere, and the user's choice always.
#include "backends/linux/renderer_choice.h"

#include <fstream>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <string>

namespace zefra {
namespace {

using linux_backend::HasRenderNode;
using linux_backend::RendererFor;

TEST(RendererChoice, SoftwareRendererOnlyWhereOpenGlIsSoftware) {
    struct Case {
        const char* user;
        const char* forced;
        bool renderNode;
        const char* expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {nullptr, nullptr, false, "cairo"},
             {nullptr, nullptr, true, ""},
             {nullptr, "1", true, "cairo"},
             {nullptr, "true", true, "cairo"},
             {nullptr, "0", true, ""},
             {nullptr, "", true, ""},
             {"gl", nullptr, false, ""},
             {"vulkan", "1", false, ""},
             {"", nullptr, false, "cairo"},
         }) {
        EXPECT_EQ(RendererFor({c.user, c.forced, c.renderNode}), c.expected)
            << (c.user ? c.user : "-") << " " << (c.forced ? c.forced : "-") << " " << c.renderNode;
    }
}

TEST(RendererChoice, ARenderNodeIsARenderDDevice) {
    char pattern[] = "/tmp/zefra-dri-XXXXXX";
    const std::string dir = g_mkdtemp(pattern);
    EXPECT_FALSE(HasRenderNode(dir.c_str()));
    std::ofstream(dir + "/card0").put('x');
    EXPECT_FALSE(HasRenderNode(dir.c_str()));
    std::ofstream(dir + "/renderD128").put('x');
    EXPECT_TRUE(HasRenderNode(dir.c_str()));
    EXPECT_FALSE(HasRenderNode((dir + "/missing").c_str()));
    for (const char* name : {"/card0", "/renderD128"}) {
        g_remove((dir + name).c_str());
    }
    g_rmdir(dir.c_str());
}

} // namespace
} // namespace zefra
