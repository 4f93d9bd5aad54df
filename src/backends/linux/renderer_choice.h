// Which of GTK's renderers draws Zefra's window. GTK draws with OpenGL unless told
// otherwise; where OpenGL is Mesa's software rasteriser (no GPU render node, or
// software forced), every frame of the window costs the UI thread several times what
// GTK's own software renderer costs, and the first compiles shaders for a good part of
// a second. The UI thread is the one that answers the web process (the play path's
// trips, the IFRAME's navigation), so there the software renderer is chosen. A
// renderer the user names in GSK_RENDERER always wins.
#pragma once

#include <string>

namespace zefra::linux_backend {

struct RendererFacts {
    const char* userChoice = nullptr;       // GSK_RENDERER, if set
    const char* softwareGlForced = nullptr; // LIBGL_ALWAYS_SOFTWARE, if set
    bool hasRenderNode = false;             // a /dev/dri/renderD* device
};

// The renderer to name in GSK_RENDERER, or empty to leave GTK's choice.
std::string RendererFor(const RendererFacts& facts);

// Whether `directory` holds a GPU render node ("renderD" followed by its number).
bool HasRenderNode(const char* directory = "/dev/dri");

// Sets GSK_RENDERER for this process as RendererFor decides; before GTK starts.
void ChooseRenderer();

} // namespace zefra::linux_backend
