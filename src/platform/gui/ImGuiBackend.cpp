// Dear ImGui on our draw list: the SDL2 platform backend feeds ImGui, and its draw data becomes
// one UI pass of SDL_RenderGeometry meshes.
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include "platform/gui/Gui.h"

namespace plat {

std::unique_ptr<ImGuiBackend> ImGuiBackend::create(SDL_Window* window) {
    if (!window) return nullptr;
    IMGUI_CHECKVERSION();
    std::unique_ptr<ImGuiBackend> b(new ImGuiBackend());
    // The caller's context is remembered because setup needs the new one current. It is put back
    // at the end, so beginFrame, processEvent and the destructor select their own context again;
    // space, label and endFrame rely on beginFrame having done so.
    ImGuiContext* prev = ImGui::GetCurrentContext();
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx);
    b->context_ = ctx;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    // The pixel buffer belongs to ImGui's font atlas, so the texture gets its own copy of four
    // bytes per pixel.
    std::vector<uint8_t> rgba(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    b->fontTexture_ = Texture::create(w, h, std::move(rgba), "imgui-font");
    // The raw pointer serves as ImGui's texture id; endFrame compares it with fontTexture_ to get
    // back to the shared pointer.
    io.Fonts->SetTexID(static_cast<ImTextureID>(b->fontTexture_.get()));
    if (prev) ImGui::SetCurrentContext(prev);
    return b;
}

ImGuiBackend::~ImGuiBackend() {
    if (!context_) return;
    auto* ctx = static_cast<ImGuiContext*>(context_);
    ImGui::SetCurrentContext(ctx);
    // A frame still open is closed first, and the platform backend shuts down while its context
    // still exists.
    if (inFrame_) ImGui::EndFrame();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(ctx);
}

void ImGuiBackend::processEvent(const void* sdlEvent) {
    ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
    ImGui_ImplSDL2_ProcessEvent(static_cast<const SDL_Event*>(sdlEvent));
}

void ImGuiBackend::beginFrame(Vec2i screen, float dt) {
    ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // Must follow the platform backend's NewFrame, which fills in size and delta itself; these
    // values replace them before ImGui::NewFrame reads them.
    io.DisplaySize = ImVec2(static_cast<float>(screen.x), static_cast<float>(screen.y));
    // ImGui needs a positive time step, so a zero delta becomes a sixtieth of a second.
    io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
    ImGui::NewFrame();
    inFrame_ = true;
    // One borderless, transparent, full-screen window that takes no input.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##gui", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
}

void ImGuiBackend::space(float px) {
    if (inFrame_) ImGui::Dummy(ImVec2(0, px));
}

void ImGuiBackend::label(std::string_view text) {
    if (inFrame_) ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

void ImGuiBackend::endFrame(DrawList& out) {
    if (!inFrame_) return;
    ImGui::End();
    // Render also ends the ImGui frame, so inFrame_ drops here; a second endFrame then returns
    // early and the destructor does not end the frame twice.
    ImGui::Render();
    inFrame_ = false;
    ImDrawData* dd = ImGui::GetDrawData();
    if (!dd) return;
    out.beginPass(PassKind::Ui, "gui");
    std::vector<Vertex> verts;
    std::vector<int32_t> idx;
    ImVec2 off = dd->DisplayPos;
    for (int n = 0; n < dd->CmdListsCount; ++n) {
        const ImDrawList* cl = dd->CmdLists[n];
        for (const ImDrawCmd& cmd : cl->CmdBuffer) {
            if (cmd.UserCallback || cmd.ElemCount == 0) continue;
            // Each command becomes one mesh with its own copy of the vertices it uses.
            verts.clear();
            idx.clear();
            // Finds the span of vertices this command uses. Indices 8,9,10,8,10,11 with no vertex
            // offset give 8 to 11, so four vertices are copied and the indices become 0,1,2,0,2,3.
            unsigned minI = ~0u, maxI = 0;
            for (unsigned e = 0; e < cmd.ElemCount; ++e) {
                unsigned i = cmd.VtxOffset + cl->IdxBuffer[static_cast<int>(cmd.IdxOffset + e)];
                minI = std::min(minI, i);
                maxI = std::max(maxI, i);
            }
            for (unsigned i = minI; i <= maxI; ++i) {
                const ImDrawVert& v = cl->VtxBuffer[static_cast<int>(i)];
                // Red sits in the lowest byte of the packed colour: 0xFF0000FF unpacks to red 255,
                // green 0, blue 0, alpha 255.
                Color32 c{static_cast<uint8_t>(v.col & 0xFF), static_cast<uint8_t>((v.col >> 8) & 0xFF),
                          static_cast<uint8_t>((v.col >> 16) & 0xFF), static_cast<uint8_t>((v.col >> 24) & 0xFF)};
                verts.push_back({v.pos.x - off.x, v.pos.y - off.y, c, v.uv.x, v.uv.y});
            }
            for (unsigned e = 0; e < cmd.ElemCount; ++e)
                idx.push_back(static_cast<int32_t>(cmd.VtxOffset + cl->IdxBuffer[static_cast<int>(cmd.IdxOffset + e)] - minI));
            auto* tex = static_cast<Texture*>(cmd.TextureId);
            // Only the font atlas is recognised; a command with another texture id is added with a
            // null texture.
            TexturePtr tp = tex == fontTexture_.get() ? fontTexture_ : nullptr;
            // ImGui gives the clip as two corners, while pushClip is passed a corner and a size:
            // (10, 20, 110, 70) with no offset becomes {10, 20, 100, 50}. Fractions are cut off.
            int32_t x0 = static_cast<int32_t>(cmd.ClipRect.x - off.x), y0 = static_cast<int32_t>(cmd.ClipRect.y - off.y);
            int32_t x1 = static_cast<int32_t>(cmd.ClipRect.z - off.x), y1 = static_cast<int32_t>(cmd.ClipRect.w - off.y);
            out.pushClip({x0, y0, x1 - x0, y1 - y0});
            out.addMesh(tp, verts, idx, BlendMode::Alpha);
            out.popClip();
        }
    }
}

} // namespace plat
