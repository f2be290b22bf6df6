/*
 * Simulates particles and turns them into one mesh of quads. A restart resets the clock, the burst
 * counters and the start delay; each update then ages and moves the live particles, spawns those
 * newly due, and ends playback once emission has stopped and no particle is left. Spawning bakes
 * the object's scale into a particle, and in world space its position and rotation too; in local
 * space those two are applied when drawing. Size, colour and sheet frame are not stored per step
 * but worked out from the particle's age.
 */
#include "platform/effects/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/effects/Effects.h"
#include "platform/scene/SceneObject.h"

namespace plat {

namespace {

constexpr float kGravity = 9.81f;
// Float frame times sum to a hair under whole seconds; emission due at a time counts this early.
constexpr double kTimeSlack = 1e-4;

IRandom& engineRandom() {
    // With no engine running, draws come from this one generator; being static, its sequence
    // carries on between calls.
    static Random fallback(1);
    Engine* e = Engine::current();
    return e ? e->random() : fallback;
}

// v turned by the angle whose cosine and sine are c and s.
Vec2 rotated(Vec2 v, float c, float s) {
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vec2 rotate(Vec2 v, float deg) {
    // Positive degrees turn counterclockwise: (0, 1) by 90 becomes (-1, 0).
    float r = deg * Deg2Rad;
    return rotated(v, fcos(r), fsin(r));
}

} // namespace

float MinMax::eval(IRandom& r) const {
    // A constant takes no draw, so it doesn't advance the random sequence.
    return min == max ? min : r.range(min, max);
}

Color MinMaxColor::eval(IRandom& r) const {
    if (min == max) return min;
    // One draw serves the whole colour, so the result lies on the line between the two instead of
    // mixing channels independently.
    return Color::lerp(min, max, r.value());
}

float FloatCurve::eval(float t) const {
    if (keys.empty()) return 1;
    if (t <= keys.front().t) return keys.front().v;
    // Finds the first key at or after t and blends from the one before it. With keys (0, 1) and
    // (0.5, 3), t = 0.25 gives 2, and past 0.5 the value stays 3. Two keys at the same t make a
    // step: the first holds at t, the second takes over just after.
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].t) {
            const Key &a = keys[i - 1], &b = keys[i];
            float span = b.t - a.t;
            return span <= 0 ? b.v : lerpUnclamped(a.v, b.v, (t - a.t) / span);
        }
    return keys.back().v;
}

Color ColorGradient::eval(float t) const {
    if (keys.empty()) return Color::white();
    if (t <= keys.front().t) return keys.front().c;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].t) {
            const Key &a = keys[i - 1], &b = keys[i];
            float span = b.t - a.t;
            return span <= 0 ? b.c : Color::lerp(a.c, b.c, (t - a.t) / span);
        }
    return keys.back().c;
}

template <class F> void ParticleSystem::forTree(bool withChildren, F f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    for (ParticleSystem* ps : object().getComponentsInChildren<ParticleSystem>(true))
        f(*ps);
}

void ParticleSystem::onCreated() {
    Effects::ensure();
    // Uses restart(), not play(), which would by default restart the child systems too, whatever
    // their own playOnAwake says.
    if (playOnAwake) restart();
}

void ParticleSystem::restart() {
    particles_.clear();
    burstFired_.assign(bursts.size(), 0);
    time_ = 0;
    emitted_ = 0;
    delayLeft_ = std::max(0.0f, startDelay.eval(engineRandom()));
    playing_ = true;
    emitting_ = true;
    paused_ = false;
}

void ParticleSystem::play(bool withChildren) {
    forTree(withChildren, [](ParticleSystem& ps) { ps.restart(); });
}

void ParticleSystem::stop(bool withChildren, bool clear) {
    forTree(withChildren, [clear](ParticleSystem& ps) {
        ps.emitting_ = false;
        ps.paused_ = false;
        if (clear) ps.particles_.clear();
        // With particles still alive, playing_ stays true and update() clears it when the last one
        // dies.
        if (ps.particles_.empty()) ps.playing_ = false;
    });
}

void ParticleSystem::clear(bool withChildren) {
    forTree(withChildren, [](ParticleSystem& ps) {
        ps.particles_.clear();
        if (!ps.emitting_) ps.playing_ = false;
    });
}

void ParticleSystem::pause(bool withChildren) {
    forTree(withChildren, [](ParticleSystem& ps) { ps.paused_ = true; });
}

void ParticleSystem::emit(int32_t n) {
    // The playing state is left alone: update() keeps moving particles as long as there are some,
    // even in a system that isn't playing.
    IRandom& r = engineRandom();
    for (int32_t i = 0; i < n; ++i)
        emitOne(r);
}

void ParticleSystem::emitOne(IRandom& r) {
    // At the cap a particle is dropped, not postponed, since advanceEmission has already counted
    // it as emitted.
    if (static_cast<int32_t>(particles_.size()) >= maxParticles) return;
    Particle p;
    // The lower bound keeps age / lifetime defined when startLifetime gives 0.
    p.lifetime = std::max(1e-4f, startLifetime.eval(r));
    float speed = startSpeed.eval(r);
    p.startSize = startSize.eval(r);
    p.rotation = startRotation.eval(r);
    p.startColor = startColor.eval(r);

    Vec2 pos, dir{0, 1};
    switch (shape) {
    case ParticleShape::Point:
        dir = rotate({0, 1}, r.range(0.0f, 360.0f));
        break;
    case ParticleShape::Circle: {
        dir = rotate({0, 1}, r.range(0.0f, 360.0f));
        // The square root spreads points evenly over the area: a draw of 0.25 lands at half the
        // radius, and the circle inside that holds a quarter of the area.
        pos = dir * (radius * fsqrt(r.value()));
        break;
    }
    case ParticleShape::Cone:
        pos = {r.range(-radius, radius), 0};
        dir = rotate({0, 1}, r.range(-angle, angle));
        break;
    case ParticleShape::Box:
        pos = {r.range(-boxSize.x * 0.5f, boxSize.x * 0.5f), r.range(-boxSize.y * 0.5f, boxSize.y * 0.5f)};
        break;
    }
    if (textureSheet) {
        int32_t frames = std::max(1, tilesX * tilesY);
        p.startFrame = std::clamp(static_cast<int32_t>(std::floor(sheetStartFrame.eval(r))), 0, frames - 1);
    }

    const Transform& t = transform();
    Vec3 s = t.lossyScale();
    pos = {pos.x * s.x, pos.y * s.y};
    Vec2 vel{dir.x * s.x * speed, dir.y * s.y * speed};
    // Size takes the scale without its sign, while position and direction keep it, so a mirrored
    // object mirrors the emission but not the size.
    p.startSize *= std::fabs(s.x);
    if (simulationSpace == SimulationSpace::World) {
        float rot = t.eulerZ();
        p.position = t.position().xy() + rotate(pos, rot);
        p.velocity = rotate(vel, rot);
        p.rotation += rot;
    } else {
        p.position = pos;
        p.velocity = vel;
    }
    particles_.push_back(p);
}

void ParticleSystem::advanceEmission(float dt) {
    if (delayLeft_ > 0) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0) return;
        // The part of the step left after the delay goes to emission: 0.05 s of delay and a step
        // of 0.2 leave 0.15.
        dt = -delayLeft_;
        delayLeft_ = 0;
    }
    IRandom& r = engineRandom();
    float end = time_ + dt;
    // The burst list is public and can change during play; added bursts start with a count of 0.
    if (burstFired_.size() != bursts.size()) burstFired_.resize(bursts.size(), 0);
    // Each pass covers one cycle, so a long step can span several. With duration 1, time 0.9 and a
    // step of 0.3, the first pass emits up to 1 and the second up to 0.2 of the next cycle. The
    // limit bounds the work when the duration is tiny; the time left over is then dropped.
    for (int guard = 0; guard < 64; ++guard) {
        float cycleEnd = std::min(end, duration);
        // Rate: the count due by this time of the cycle, less what was emitted.
        double due = std::floor((static_cast<double>(cycleEnd) + kTimeSlack) * rateOverTime);
        // Working from the cycle's total keeps fractions from being lost: at rate 10 and time
        // 0.25, 2 are due, so 1 is emitted if 1 was before. A rate lowered mid-cycle gives 0, not
        // a negative count.
        int32_t n = static_cast<int32_t>(std::max(0.0, due - emitted_));
        emitted_ += n;
        for (size_t i = 0; i < bursts.size(); ++i) {
            const ParticleBurst& b = bursts[i];
            // A looping cycle's end is the next cycle's start, so a burst due there waits for it.
            while (b.cycles <= 0 || burstFired_[i] < b.cycles) {
                // A burst at 1 with interval 0.5 fires its third time at 2. The minimum interval
                // makes the time advance, without which a burst with cycles 0 would never leave
                // this loop.
                double at = b.time + burstFired_[i] * static_cast<double>(std::max(1e-3f, b.interval));
                if (at > cycleEnd + kTimeSlack ||
                    (loop ? at >= duration - kTimeSlack : at > duration + kTimeSlack))
                    break;
                ++burstFired_[i];
                n += b.count;
            }
        }
        reserveFor(n);
        for (int32_t k = 0; k < n; ++k)
            emitOne(r);
        if (end + kTimeSlack < duration || duration <= 0) {
            time_ = std::min(end, std::max(duration, 0.0f));
            if (duration <= 0 && !loop) emitting_ = false;
            return;
        }
        if (!loop) {
            time_ = duration;
            emitting_ = false;
            return;
        }
        end = std::max(0.0f, end - duration);
        time_ = 0;
        emitted_ = 0;
        std::fill(burstFired_.begin(), burstFired_.end(), 0);
    }
    time_ = 0;
}

void ParticleSystem::update(float dt) {
    if (!playing_ && particles_.empty()) return;
    if (paused_ || dt <= 0) return;
    const Transform& t = transform();
    float g = kGravity * gravityModifier * std::fabs(t.lossyScale().y);
    Vec2 gravity{0, -g};
    // Local particles live in the object's unrotated frame, so world-down is turned back by its
    // rotation: for an object at 90 degrees, down becomes local -x.
    if (simulationSpace == SimulationSpace::Local) gravity = rotate(gravity, -t.eulerZ());
    // Survivors slide down over the dead ones in place, which keeps their order and so the order
    // in which they are drawn.
    size_t w = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        if (w != i) particles_[w] = p;
        ++w;
    }
    particles_.resize(w);
    // Emission follows the movement, so new particles are not aged or moved by the step that
    // spawned them.
    if (emitting_) advanceEmission(dt);
    if (!emitting_ && particles_.empty()) {
        playing_ = false;
        // A one-shot is over: its buffers go now, not when its object does.
        if (!loop && !keepBuffers) releaseBuffers();
    }
}

void ParticleSystem::reserveFor(int32_t n) {
    const size_t cap = static_cast<size_t>(std::max(0, maxParticles));
    // With 10 alive, capacity 16 and 20 more due, 30 are wanted and doubling gives 32, so 32 are
    // reserved if the cap allows.
    const size_t want = std::min(particles_.size() + static_cast<size_t>(std::max(0, n)), cap);
    if (want <= particles_.capacity()) return;
    // A burst gets its room at once; steady emission still grows by doubling, up to the cap.
    particles_.reserve(std::max(want, std::min(2 * particles_.capacity(), cap)));
}

void ParticleSystem::releaseBuffers() {
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<Particle>().swap(particles_);
    std::vector<Vertex>().swap(verts_);
    std::vector<int32_t>().swap(indices_);
}

Vec2 ParticleSystem::worldPosition(const Particle& p) const {
    if (simulationSpace == SimulationSpace::World) return p.position;
    const Transform& t = transform();
    return t.position().xy() + rotate(p.position, t.eulerZ());
}

float ParticleSystem::currentSize(const Particle& p) const {
    return p.startSize * sizeOverLifetime.eval(p.age / p.lifetime);
}

Color ParticleSystem::currentColor(const Particle& p) const {
    return p.startColor * colorOverLifetime.eval(p.age / p.lifetime);
}

int32_t ParticleSystem::currentFrame(const Particle& p) const {
    if (!textureSheet) return 0;
    int32_t frames = std::max(1, tilesX * tilesY);
    float life = clamp01(p.age / p.lifetime);
    int32_t f = static_cast<int32_t>(std::floor(life * frames * sheetCycles));
    // The modulo wraps the animation: with 8 frames, start frame 3 and one cycle, a particle at
    // 0.75 of its life has advanced 6 and shows frame 1.
    return (p.startFrame + f) % frames;
}

void ParticleSystem::submit(DrawList& list, const Affine2& worldToTarget) {
    if (particles_.empty()) return;
    TexturePtr tex = sprite && sprite->texture && sprite->texture->valid() ? sprite->texture : nullptr;
    Rect uvRect{0, 0, 1, 1};
    float aspect = 1;
    if (tex) {
        float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
        uvRect = {sprite->rect.x / tw, sprite->rect.y / th, sprite->rect.w / tw, sprite->rect.h / th};
        if (sprite->rect.w > 0) aspect = sprite->rect.h / sprite->rect.w;
    }
    int32_t cols = textureSheet ? std::max(1, tilesX) : 1, rows = textureSheet ? std::max(1, tilesY) : 1;
    // Turns the aspect (height over width) of the whole rect into that of one tile: a square image
    // with 4 columns and 2 rows has tiles twice as high as wide.
    aspect *= static_cast<float>(cols) / static_cast<float>(rows);
    const Material& m = activeMaterial();
    const Transform& t = transform();
    float rotBase = simulationSpace == SimulationSpace::Local ? t.eulerZ() : 0.0f;
    // The system's own place and turn, once for all its particles (as worldPosition has them).
    const bool local = simulationSpace == SimulationSpace::Local;
    const Vec2 origin = local ? t.position().xy() : Vec2{0, 0};
    const float turn = local ? t.eulerZ() * Deg2Rad : 0.0f;
    const float tc = local ? fcos(turn) : 1.0f, ts = local ? fsin(turn) : 0.0f;
    // Written in place: four corners and six indices a particle.
    verts_.resize(particles_.size() * 4);
    indices_.resize(particles_.size() * 6);
    Vertex* out = verts_.data();
    int32_t* idx = indices_.data();
    const float cw = uvRect.w / cols, ch = uvRect.h / rows;
    int32_t base = 0;
    for (const Particle& p : particles_) {
        Vec2 c = local ? origin + rotated(p.position, tc, ts) : p.position;
        float size = currentSize(p);
        // One turn for both half axes of the quad.
        const float r = (p.rotation + rotBase) * Deg2Rad, rc = fcos(r), rs = fsin(r);
        Vec2 hx = rotated({size * 0.5f, 0}, rc, rs);
        Vec2 hy = rotated({0, size * aspect * 0.5f}, rc, rs);
        int32_t f = currentFrame(p);
        // Frames run along the rows: frame 5 with 4 columns is column 1 of row 1.
        float u0 = uvRect.x + (f % cols) * cw, v0 = uvRect.y + (f / cols) * ch;
        Color32 col = toColor32(currentColor(p) * m.tint);
        auto put = [&](Vec2 w, float u, float v) {
            Vec2 q = worldToTarget.apply(w);
            *out++ = Vertex{q.x, q.y, col, u, v};
        };
        put(c - hx + hy, u0, v0);
        put(c + hx + hy, u0 + cw, v0);
        put(c + hx - hy, u0 + cw, v0 + ch);
        put(c - hx - hy, u0, v0 + ch);
        // Two triangles share the diagonal from corner 0 to corner 2; base shifts the indices to
        // this particle's four vertices.
        for (int32_t k : {0, 1, 2, 0, 2, 3})
            *idx++ = base + k;
        base += 4;
    }
    list.addMesh(tex, verts_, indices_, m.blend, sortingLayer, drawOrder(), t.position().z);
}

} // namespace plat
