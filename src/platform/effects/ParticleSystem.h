// Our particle emitter: a drawable that spawns, moves and draws quads, advanced at the effects
// phase on scaled time. Modules: main (duration, loop, start values), emission (rate, bursts),
// shape, gravity, colour and size over lifetime, simulation space, texture sheet, renderer.
//
// The hierarchy's scale (lossy scale of the object) applies to the shape, the start size, the
// speed and gravity, so a system under a 100x wrapper looks the same at that wrapper's scale.
// Shapes emit along the object's local +y (cone and box) or outwards (circle, point: random).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/Drawable.h"
#include "platform/render/Sprite.h"

namespace plat {

class IRandom;

// A constant (min == max) or a value drawn uniformly between two.
struct MinMax {
    float min = 0, max = 0;
    MinMax() = default;
    MinMax(float v) : min(v), max(v) {}
    MinMax(float a, float b) : min(a), max(b) {}
    float eval(IRandom& r) const;
};

// A colour constant or random between two colours.
struct MinMaxColor {
    Color min = Color::white(), max = Color::white();
    Color eval(IRandom& r) const;
};

// Piecewise-linear keys over t in [0, 1]; empty means 1 everywhere.
struct FloatCurve {
    struct Key {
        float t = 0, v = 1;
    };
    std::vector<Key> keys;
    float eval(float t) const;
};

struct ColorGradient {
    struct Key {
        float t = 0;
        Color c = Color::white();
    };
    std::vector<Key> keys;
    Color eval(float t) const;
};

enum class ParticleShape : uint8_t { Point, Circle, Cone, Box };
enum class SimulationSpace : uint8_t { Local, World };

struct ParticleBurst {
    float time = 0;
    int32_t count = 1;
    int32_t cycles = 1; // 0: every interval for the rest of the cycle
    float interval = 0.01f;
};

struct Particle {
    Vec2 position; // world units; relative to the emitter (unrotated) in local space
    Vec2 velocity;
    float age = 0;
    float lifetime = 1;
    float startSize = 1;
    float rotation = 0; // degrees
    Color startColor = Color::white();
    int32_t startFrame = 0;
};

class ParticleSystem : public Drawable {
  public:
    // Main module.
    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;
    MinMax startDelay{0};
    MinMax startLifetime{5};
    MinMax startSpeed{5};
    MinMax startSize{1};
    MinMax startRotation{0};
    MinMaxColor startColor;
    float gravityModifier = 0; // times 9.81 units/s^2, downward in world space
    SimulationSpace simulationSpace = SimulationSpace::Local;
    int32_t maxParticles = 1000;

    // Emission.
    float rateOverTime = 10;
    std::vector<ParticleBurst> bursts;

    // Shape.
    ParticleShape shape = ParticleShape::Cone;
    float radius = 1; // circle radius, cone base half-width
    float angle = 25; // cone half-angle in degrees
    Vec2 boxSize{1, 1};

    // Over lifetime (multiplied into the start values).
    ColorGradient colorOverLifetime;
    FloatCurve sizeOverLifetime;

    // Texture sheet: tiles of the sprite, played `cycles` times over a particle's life.
    bool textureSheet = false;
    int32_t tilesX = 1, tilesY = 1;
    float sheetCycles = 1;
    MinMax sheetStartFrame{0};

    // The particle image (the whole rect is split by the sheet); null draws white squares.
    SpritePtr sprite;

    // A one-shot frees its buffers once it is over, unless it is kept to play again.
    bool keepBuffers = false;

    // Playback. play() restarts (particles cleared, time 0); stop() only stops emission unless
    // `clear`; `withChildren` takes the systems below this object along.
    void play(bool withChildren = true);
    void stop(bool withChildren = true, bool clear = false);
    void clear(bool withChildren = true);
    void pause(bool withChildren = true);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    bool isPaused() const { return paused_; }
    // Playing, or particles still alive.
    bool isAlive() const { return playing_ || !particles_.empty(); }
    size_t particleCount() const { return particles_.size(); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Seconds into the current cycle (after the start delay).
    float time() const { return time_; }
    // A particle's world position, size and colour as drawn.
    Vec2 worldPosition(const Particle& p) const;
    float currentSize(const Particle& p) const;
    Color currentColor(const Particle& p) const;
    int32_t currentFrame(const Particle& p) const;

    // Emits n particles now (whether playing or not).
    void emit(int32_t n);
    // Advances by `dt` scaled seconds (the effects phase calls this).
    void update(float dt);

    void onCreated() override;
    void submit(DrawList& list, const Affine2& worldToTarget) override;

  private:
    void emitOne(IRandom& r);
    void restart();
    void advanceEmission(float dt);
    // Room for n more particles (within maxParticles) before they are emitted.
    void reserveFor(int32_t n);
    void releaseBuffers();
    template <class F> void forTree(bool withChildren, F f);

    std::vector<Particle> particles_;
    std::vector<Vertex> verts_;
    std::vector<int32_t> indices_;
    std::vector<int32_t> burstFired_;
    float delayLeft_ = 0;
    float time_ = 0;
    double emitted_ = 0; // rate particles emitted this cycle
    bool playing_ = false;
    bool emitting_ = false;
    bool paused_ = false;
};

void registerParticleSystemComponent();

} // namespace plat
