/*
 * Draws text and free-form meshes placed in the world. TextMesh lays its string out in glyph
 * pixels into a private scratch list, then copies each resulting item into the real list with its
 * vertices mapped to the target. MeshRenderer already holds local geometry, so it passes that on
 * with the object's map. Both share objectMap for placement and take tint and blend from the
 * active material.
 */
#include "platform/render/TextMesh.h"

#include "platform/render/DrawableProps.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteDraw.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace plat {

namespace {
constexpr float kTextPixelsPerUnit = 100.0f;

Affine2 objectMap(const Transform& t) {
    Vec3 p = t.position();
    return Affine2::trs(p.xy(), t.eulerZ() * Deg2Rad, t.lossyScale().xy());
}
} // namespace

// Looked up by name on each call, so a changed font field takes effect at the next measure or
// draw.
FontPtr TextMesh::resolveFont() const {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    return e->service<Fonts>().registry.get(font);
}

// Uses the same pixel scale as submit: a block of 200x50 pixels at characterSize 1 gives 2x0.5.
// Without a font the size is zero.
Vec2 TextMesh::localSize() {
    FontPtr f = resolveFont();
    if (!f) return {};
    TextStyle st;
    st.size = static_cast<float>(fontSize);
    Vec2 px = f->measure(text, st);
    float k = characterSize / kTextPixelsPerUnit;
    return {px.x * k, px.y * k};
}

void TextMesh::submit(DrawList& list, const Affine2& worldToTarget) {
    FontPtr f = resolveFont();
    if (!f || text.empty()) return;
    TextStyle st;
    st.size = static_cast<float>(fontSize);
    st.color = color * activeMaterial().tint;
    st.align = alignment;
    scratch_.clear();
    Vec2 px = f->draw(scratch_, text, {0, 0}, st);
    // Anchor offset in glyph pixels (y down).
    int a = static_cast<int>(anchor);
    // Anchors count row by row, three to a row, so the remainder is the column and the quotient
    // the row. LowerCenter is 7: column 1, row 2, giving half the width and the full height.
    float ox = (a % 3) * 0.5f * px.x, oy = (a / 3) * 0.5f * px.y;
    float k = characterSize / kTextPixelsPerUnit;
    // Glyph pixels -> local units (y up) -> world -> target.
    Affine2 local{k, 0, 0, -k, -ox * k, oy * k};
    Affine2 m = worldToTarget * objectMap(transform()) * local;
    Vec3 pos = transform().position();
    for (const DrawPass& pass : scratch_.passes())
        for (const DrawItem& it : pass.items) {
            // Works on a copy and rewrites only the positions; the other vertex data passes
            // through as the font wrote it.
            std::vector<Vertex> v(scratch_.vertices(it).begin(), scratch_.vertices(it).end());
            for (Vertex& x : v) {
                Vec2 p = m.apply({x.x, x.y});
                x.x = p.x;
                x.y = p.y;
            }
            DrawItem& out = list.addMesh(it.texture, v, scratch_.indices(it), activeMaterial().blend,
                                         sortingLayer, drawOrder(), pos.z);
            out.text = it.text;
        }
}

void MeshRenderer::submit(DrawList& list, const Affine2& worldToTarget) {
    if (mesh.verts.empty()) return;
    // A null texture is allowed and draws untextured, but a destroyed one skips the mesh.
    if (texture && !texture->valid()) return;
    Vec3 pos = transform().position();
    addWorldMesh(list, worldToTarget, mesh, objectMap(transform()), texture,
                 toColor32(color * activeMaterial().tint), activeMaterial().blend, sortingLayer, drawOrder(),
                 pos.z);
}

void registerTextMeshComponents() {
    ComponentRegistry::add<TextMesh>(
        "TextMesh",
        drawableProps<TextMesh>()
            .field("text", &TextMesh::text)
            .field("font", &TextMesh::font)
            .field("fontSize", &TextMesh::fontSize)
            .field("characterSize", &TextMesh::characterSize)
            .field("color", &TextMesh::color)
            .custom(
                "anchor",
                [](TextMesh& t, const TplJson& j, PropertyContext&) {
                    // The range must follow TextAnchor, as the number is cast directly and submit
                    // derives column and row from it.
                    if (!j.is_number_integer() || j.get<int>() < 0 || j.get<int>() > 8) return false;
                    t.anchor = static_cast<TextAnchor>(j.get<int>());
                    return true;
                },
                [](const TextMesh& t, PropertyContext&) { return TplJson(static_cast<int>(t.anchor)); })
            .custom(
                "alignment",
                [](TextMesh& t, const TplJson& j, PropertyContext&) {
                    if (!j.is_number_integer() || j.get<int>() < 0 || j.get<int>() > 2) return false;
                    t.alignment = static_cast<TextAlign>(j.get<int>());
                    return true;
                },
                [](const TextMesh& t, PropertyContext&) { return TplJson(static_cast<int>(t.alignment)); }));
    ComponentRegistry::add<MeshRenderer>("MeshRenderer",
                                         drawableProps<MeshRenderer>().field("color", &MeshRenderer::color));
}

} // namespace plat
