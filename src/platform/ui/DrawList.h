// The frame's UI geometry in screen pixels: textured triangles with clip rects, in draw order.
#pragma once

#include <vector>

#include "platform/core/Math.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/Texture.h"

namespace plat::ui {

class UiTexture;

struct UiVertex {
    Vec2 pos;
    Color color;
    Vec2 uv;
};

struct DrawCmd {
    const UiTexture* texture = nullptr; // the pixel holder; null draws flat colour
    TexturePtr engineTexture;           // set instead for engine objects drawn inside nodes
    BlendMode blend = BlendMode::Alpha;
    int firstIndex = 0;
    int indexCount = 0;
    bool clipped = false;
    Rect clip;
    bool grayed = false;
};

// 2D affine transform: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine operator*(const Affine& o) const; // this after o
};

class DrawList {
  public:
    std::vector<UiVertex> vertices;
    std::vector<int> indices;
    std::vector<DrawCmd> cmds;

    void clear();
    // Adds triangles; indices are relative to the vertices given.
    void add(const UiTexture* tex, const UiVertex* v, int nv, const int* idx, int ni, bool grayed);
    // The same for geometry on an engine texture (engine renderers shown inside nodes).
    void addEngine(const TexturePtr& tex, BlendMode blend, const UiVertex* v, int nv, const int* idx, int ni,
                   bool grayed);
    void addQuad(const UiTexture* tex, const Vec2 corners[4], const Vec2 uvs[4], Color c, bool grayed);

    void pushClip(Rect r);
    void popClip();
    bool clipped() const { return !clips_.empty(); }
    Rect clip() const { return clips_.empty() ? Rect{} : clips_.back(); }

  private:
    void add(const UiTexture* tex, const TexturePtr* etex, BlendMode blend, const UiVertex* v, int nv,
             const int* idx, int ni, bool grayed);
    std::vector<Rect> clips_;
};

struct DrawContext {
    DrawList& list;
    Affine m; // local to screen pixels
    float alpha = 1;
    bool grayed = false;
};

} // namespace plat::ui
