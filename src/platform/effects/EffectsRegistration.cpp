// Template properties of the effect components and the ".controller" decoder.
#include <string>

#include "platform/assets/AssetDecoders.h"
#include "platform/effects/Animator.h"
#include "platform/effects/Effects.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/effects/TrailRenderer.h"
#include "platform/render/DrawableProps.h"
#include "platform/sys/Log.h"

namespace plat {

namespace {

// A number, or [min, max].
bool readMinMax(const TplJson& j, MinMax& v) {
    // A lone number fills both bounds, so 5 becomes (5, 5), which MinMax::eval returns without a
    // random draw.
    if (j.is_number()) {
        v = MinMax(j.get<float>());
        return true;
    }
    // Only a pair of numbers passes. A three-element array or [1, "2"] falls through to false and
    // leaves v as it was.
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
        v = MinMax(j[0].get<float>(), j[1].get<float>());
        return true;
    }
    return false;
}
TplJson writeMinMax(const MinMax& v) {
    // Equal bounds collapse to one number, so [2, 2] is written back as 2 and reads as the same
    // value.
    if (v.min == v.max) return jsonFloat(v.min);
    return TplJson::array({jsonFloat(v.min), jsonFloat(v.max)});
}

// A colour, or [colour, colour].
bool readMinMaxColor(const TplJson& j, MinMaxColor& v) {
    // The first element being an array is what tells a pair of colours from a single one. A flat
    // array of numbers goes to the single-colour path below.
    if (j.is_array() && j.size() == 2 && j[0].is_array())
        return prop::read(j[0], v.min) && prop::read(j[1], v.max);
    // Read into a local first, so that a failed read leaves both ends of v unchanged.
    Color c;
    if (!prop::read(j, c)) return false;
    v.min = v.max = c;
    return true;
}
TplJson writeMinMaxColor(const MinMaxColor& v) {
    if (v.min == v.max) return prop::write(v.min);
    return TplJson::array({prop::write(v.min), prop::write(v.max)});
}

// [[t, v], ...]
bool readCurve(const TplJson& j, FloatCurve& c) {
    if (!j.is_array()) return false;
    // Keys collect in a local and replace the curve only after the last one has passed, so one bad
    // key keeps the old curve. Their order is kept as given, and FloatCurve::eval scans from the
    // front, so they need ascending t. An empty array is valid and yields a curve that evaluates
    // to 1.
    FloatCurve out;
    for (const TplJson& k : j) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number()) return false;
        out.keys.push_back({k[0].get<float>(), k[1].get<float>()});
    }
    c = std::move(out);
    return true;
}
TplJson writeCurve(const FloatCurve& c) {
    // Starting from an explicit array makes an empty curve come out as [], which readCurve
    // accepts.
    TplJson a = TplJson::array();
    for (auto& k : c.keys)
        a.push_back(TplJson::array({jsonFloat(k.t), jsonFloat(k.v)}));
    return a;
}

// [[t, r, g, b, a], ...]
bool readGradient(const TplJson& j, ColorGradient& g) {
    if (!j.is_array()) return false;
    ColorGradient out;
    for (const TplJson& k : j) {
        // A key needs its time and four channels, so alpha can't be left out: [0.5, 1, 0, 0, 1] is
        // opaque red at half the lifetime.
        if (!k.is_array() || k.size() != 5) return false;
        for (auto& x : k)
            if (!x.is_number()) return false;
        out.keys.push_back({k[0].get<float>(), Color{k[1].get<float>(), k[2].get<float>(), k[3].get<float>(),
                                                     k[4].get<float>()}});
    }
    g = std::move(out);
    return true;
}
TplJson writeGradient(const ColorGradient& g) {
    TplJson a = TplJson::array();
    // The channels go out in the order readGradient takes them, after the time.
    for (auto& k : g.keys)
        a.push_back(TplJson::array(
            {jsonFloat(k.t), jsonFloat(k.c.r), jsonFloat(k.c.g), jsonFloat(k.c.b), jsonFloat(k.c.a)}));
    return a;
}

// Takes either the exact, case-sensitive name or its integer index, and casts the position in the
// array to the enum. With kShapes, both "Cone" and 2 give ParticleShape::Cone. An unknown name or
// an index outside the array returns false and leaves v alone.
template <class E, size_t N> bool readEnum(const TplJson& j, E& v, const char* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i)
        if ((j.is_string() && j.get<std::string>() == names[i]) ||
            (j.is_number_integer() && j.get<int>() == static_cast<int>(i))) {
            v = static_cast<E>(i);
            return true;
        }
    return false;
}

// The order must follow the enumerators of ParticleShape, because readEnum casts the position to
// the enum and the writer indexes the array by its value. A new shape needs its name at the
// matching place, or the writer would read past the end.
const char* const kShapes[] = {"Point", "Circle", "Cone", "Box"};
const char* const kSpaces[] = {"Local", "World"};
// Indexed by the value of Material's blend, under the same rule as kShapes. Reordering would also
// change the meaning of blends stored as integers.
const char* const kBlends[] = {"Alpha", "Add", "Multiply", "Opaque"};

bool readBursts(const TplJson& j, std::vector<ParticleBurst>& v) {
    if (!j.is_array()) return false;
    std::vector<ParticleBurst> out;
    for (const TplJson& b : j) {
        if (!b.is_object()) return false;
        // Keys left out keep the defaults of ParticleBurst: {"time": 1, "count": 20} fires 20
        // particles once, with cycles 1 and interval 0.01. A key that is there but can't be read
        // rejects the whole list, and v keeps its old bursts.
        ParticleBurst x;
        if (b.contains("time") && !prop::read(b["time"], x.time)) return false;
        if (b.contains("count") && !prop::read(b["count"], x.count)) return false;
        if (b.contains("cycles") && !prop::read(b["cycles"], x.cycles)) return false;
        if (b.contains("interval") && !prop::read(b["interval"], x.interval)) return false;
        out.push_back(x);
    }
    v = std::move(out);
    return true;
}
TplJson writeBursts(const std::vector<ParticleBurst>& v) {
    TplJson a = TplJson::array();
    for (auto& b : v)
        a.push_back(TplJson{{"time", jsonFloat(b.time)},
                            {"count", b.count},
                            {"cycles", b.cycles},
                            {"interval", jsonFloat(b.interval)}});
    return a;
}

// {"asset": key, "kind": "Texture" | "Sprite"}
bool readSpriteAsset(const TplJson& j, PropertyContext& ctx, SpritePtr& out) {
    // An explicit null is a valid value that removes the sprite, unlike a malformed one, which
    // returns false and leaves the current sprite.
    if (j.is_null()) {
        out.reset();
        return true;
    }
    if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string()) return false;
    std::string key = j["asset"].get<std::string>();
    // References without a kind count as textures.
    std::string kind = j.value("kind", "Texture");
    if (kind == "Texture") {
        // The static cast has no runtime check. It relies on ctx.asset returning an object of the
        // kind it was asked for, so the kind string and the cast type must change together.
        auto tex = std::static_pointer_cast<Texture>(ctx.asset(key, kind));
        // The particle system holds a Sprite, so a plain texture is wrapped in one here. A null
        // texture gives a null sprite.
        out = tex ? Sprite::fromTexture(tex) : nullptr;
    } else {
        out = std::static_pointer_cast<Sprite>(ctx.asset(key, "Sprite"));
    }
    // A well-formed reference counts as read even when the lookup gave null; the sprite is then
    // simply unset.
    return true;
}

// The renderer's material, inline: {"name", "tint", "blend"}.
template <class T> void addMaterialProp(PropertyTable<T>& t) {
    t.custom(
        "material",
        [](T& d, const TplJson& j, PropertyContext&) {
            if (!j.is_object()) return false;
            // Starts from a default Material, not from the renderer's current one, so keys left
            // out fall back to Material's defaults. The renderer is touched only once the given
            // keys have been read.
            Material m;
            if (j.contains("name") && !prop::read(j["name"], m.name)) return false;
            if (j.contains("tint") && !prop::read(j["tint"], m.tint)) return false;
            if (j.contains("blend") && !readEnum(j["blend"], m.blend, kBlends)) return false;
            // Each read makes a new Material, so components read from the same JSON don't share
            // one.
            d.setSharedMaterial(std::make_shared<Material>(m));
            return true;
        },
        [](const T& d, PropertyContext&) {
            const Material& m = *d.sharedMaterial();
            return TplJson{{"name", m.name},
                           {"tint", prop::write(m.tint)},
                           {"blend", kBlends[static_cast<int>(m.blend)]}};
        });
}

// Pastes the member's name into a reader and a writer lambda, which saves writing the pair out for
// each MinMax property. It expands to a call without its leading dot, so it is used inside a
// chain, as in .NW_MINMAX("startSize", startSize).
#define NW_MINMAX(name, member)                                                                              \
    custom(                                                                                                  \
        name, [](ParticleSystem& p, const TplJson& j, PropertyContext&) { return readMinMax(j, p.member); }, \
        [](const ParticleSystem& p, PropertyContext&) { return writeMinMax(p.member); })

} // namespace

void registerParticleSystemComponent() {
    using PS = ParticleSystem;
    // The table begins with the properties from drawableProps; the material and the emitter's own
    // fields are added to it before it is moved into the registry.
    auto t = drawableProps<PS>();
    addMaterialProp(t);
    t.field("duration", &PS::duration)
        .field("loop", &PS::loop)
        .field("playOnAwake", &PS::playOnAwake)
        .NW_MINMAX("startDelay", startDelay)
        .NW_MINMAX("startLifetime", startLifetime)
        .NW_MINMAX("startSpeed", startSpeed)
        .NW_MINMAX("startSize", startSize)
        .NW_MINMAX("startRotation", startRotation)
        .custom(
            "startColor",
            [](PS& p, const TplJson& j, PropertyContext&) { return readMinMaxColor(j, p.startColor); },
            [](const PS& p, PropertyContext&) { return writeMinMaxColor(p.startColor); })
        .field("gravityModifier", &PS::gravityModifier)
        .custom(
            "simulationSpace",
            [](PS& p, const TplJson& j, PropertyContext&) { return readEnum(j, p.simulationSpace, kSpaces); },
            [](const PS& p, PropertyContext&) {
                return TplJson(kSpaces[static_cast<int>(p.simulationSpace)]);
            })
        .field("maxParticles", &PS::maxParticles)
        .field("rateOverTime", &PS::rateOverTime)
        .custom(
            "bursts", [](PS& p, const TplJson& j, PropertyContext&) { return readBursts(j, p.bursts); },
            [](const PS& p, PropertyContext&) { return writeBursts(p.bursts); })
        .custom(
            "shape", [](PS& p, const TplJson& j, PropertyContext&) { return readEnum(j, p.shape, kShapes); },
            [](const PS& p, PropertyContext&) { return TplJson(kShapes[static_cast<int>(p.shape)]); })
        .field("radius", &PS::radius)
        .field("angle", &PS::angle)
        .field("boxSize", &PS::boxSize)
        .custom(
            "colorOverLifetime",
            [](PS& p, const TplJson& j, PropertyContext&) { return readGradient(j, p.colorOverLifetime); },
            [](const PS& p, PropertyContext&) { return writeGradient(p.colorOverLifetime); })
        .custom(
            "sizeOverLifetime",
            [](PS& p, const TplJson& j, PropertyContext&) { return readCurve(j, p.sizeOverLifetime); },
            [](const PS& p, PropertyContext&) { return writeCurve(p.sizeOverLifetime); })
        .field("textureSheet", &PS::textureSheet)
        .field("tilesX", &PS::tilesX)
        .field("tilesY", &PS::tilesY)
        .field("sheetCycles", &PS::sheetCycles)
        .NW_MINMAX("sheetStartFrame", sheetStartFrame)
        .custom(
            "sprite",
            [](PS& p, const TplJson& j, PropertyContext& ctx) { return readSpriteAsset(j, ctx, p.sprite); },
            [](const PS& p, PropertyContext&) -> TplJson {
                // A sprite without a texture is written as null, which readSpriteAsset takes as no
                // sprite.
                if (p.sprite && p.sprite->texture)
                    return TplJson{{"asset", p.sprite->texture->name()}, {"kind", "Texture"}};
                return nullptr;
            });
    ComponentRegistry::add<PS>("ParticleSystem", std::move(t));
}

#undef NW_MINMAX

void registerAnimatorComponent() {
    PropertyTable<Animator> t;
    t.field("speed", &Animator::speed)
        .custom(
            "controller",
            [](Animator& a, const TplJson& j, PropertyContext& ctx) {
                // Null detaches the controller and counts as success, whereas a lookup that finds
                // nothing further down counts as a failure.
                if (j.is_null()) {
                    a.setController(nullptr);
                    return true;
                }
                if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string()) return false;
                auto c = std::static_pointer_cast<AnimatorController>(
                    ctx.asset(j["asset"].get<std::string>(), "AnimatorController"));
                // Set before the result is tested: when the lookup gives null, the animator loses
                // its former controller and the property is reported as failed.
                a.setController(c);
                return c != nullptr;
            },
            [](const Animator& a, PropertyContext&) -> TplJson {
                // The kind is written along with the key, but the reader above looks only at
                // "asset" and asks for an AnimatorController itself.
                if (a.controller())
                    return TplJson{{"asset", a.controller()->name}, {"kind", "AnimatorController"}};
                return nullptr;
            });
    ComponentRegistry::add<Animator>("Animator", std::move(t));
}

void registerTrailRendererComponent() {
    using TR = TrailRenderer;
    auto t = drawableProps<TR>();
    addMaterialProp(t);
    t.field("time", &TR::time)
        .field("startWidth", &TR::startWidth)
        .field("endWidth", &TR::endWidth)
        .field("startColor", &TR::startColor)
        .field("endColor", &TR::endColor)
        .field("minVertexDistance", &TR::minVertexDistance)
        .field("emitting", &TR::emitting)
        .custom(
            "texture",
            [](TR& r, const TplJson& j, PropertyContext& ctx) {
                if (j.is_null()) {
                    r.texture.reset();
                    return true;
                }
                if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string()) return false;
                // Unlike the animator's controller, a texture that comes back null is still
                // accepted, and the trail then has no texture.
                r.texture =
                    std::static_pointer_cast<Texture>(ctx.asset(j["asset"].get<std::string>(), "Texture"));
                return true;
            },
            [](const TR& r, PropertyContext&) -> TplJson {
                if (r.texture) return TplJson{{"asset", r.texture->name()}, {"kind", "Texture"}};
                return nullptr;
            });
    ComponentRegistry::add<TR>("TrailRenderer", std::move(t));
}

void registerEffectComponents() {
    // Repeated calls register the three components only once.
    static bool done = false;
    if (!done) {
        done = true;
        registerParticleSystemComponent();
        registerAnimatorComponent();
        registerTrailRendererComponent();
    }
    // The decoder stands outside the guard, so each call sets it again.
    AssetDecoders::set<AnimatorController>(
        AssetKind::AnimatorController,
        std::function<std::shared_ptr<AnimatorController>(const Bytes&, const std::string&)>(
            [](const Bytes& b, const std::string& key) {
                // The bytes are viewed as text in place, without a copy, so the view is good only
                // while b is. When parsing yields null, the reason is logged under the asset's key
                // and the null goes back to the caller.
                std::string err;
                auto c = AnimatorController::parse(
                    std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), key, &err);
                if (!c) Log::warn("{}: {}", key, err);
                return c;
            }));
}

} // namespace plat
