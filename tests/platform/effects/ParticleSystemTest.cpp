/*
 * Runs particle systems through engine frames and checks how many particles live, where they are
 * and what gets drawn. The rate, bursts and emit() add to particles(), ageing removes from it, and
 * submit() turns the living ones into quads in a DrawList. A frame lasts 1/60 s, so step(60) is
 * one second, and the exact counts rest on that. Tests that change settings often call play()
 * afterwards to start again from time zero with the new values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EngineFixture.h"
#include "platform/effects/Effects.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace plat {
namespace {

class ParticleSystemTest : public nwtest::EngineFixture {
  protected:
    // The 5 s lifetime outlasts most of the tests, so their counts show emission alone; tests of
    // expiry shorten it. A new system starts without a call to play().
    ParticleSystem* makeSystem(const char* name = "fx", SceneObject* parent = nullptr) {
        SceneObject* o = world().createObject(name, parent);
        auto* ps = o->addComponent<ParticleSystem>();
        ps->startLifetime = 5;
        ps->startSpeed = 1;
        ps->rateOverTime = 10;
        return ps;
    }
};

TEST_F(ParticleSystemTest, TenPerSecondEmitterGivesTenParticlesInOneSecond) {
    ParticleSystem* ps = makeSystem();
    // Ten per second is a sixth of a particle per frame, so the fraction has to carry over from
    // frame to frame to reach 10.
    step(60);
    EXPECT_EQ(ps->particleCount(), 10u);
    step(60);
    EXPECT_EQ(ps->particleCount(), 20u);
}

TEST_F(ParticleSystemTest, StopOnlyStopsEmissionAndTheCountDrainsToZero) {
    ParticleSystem* ps = makeSystem();
    ps->startLifetime = 0.5f;
    // With a lifetime of 0.5 s, ten per second settles at five living particles.
    step(60);
    ASSERT_EQ(ps->particleCount(), 5u);
    ps->stop();
    // A stopped system still counts as playing while its last particles live.
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    size_t last = ps->particleCount();
    // 40 frames are about 0.67 s, longer than the 0.5 s lifetime, so the youngest particle expires
    // within the loop.
    for (int i = 0; i < 40; ++i) {
        step();
        EXPECT_LE(ps->particleCount(), last);
        last = ps->particleCount();
    }
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->isAlive());
}

TEST_F(ParticleSystemTest, StopWithClearAndChildrenEmptiesTheTree) {
    ParticleSystem* root = makeSystem("root");
    ParticleSystem* child = makeSystem("child", &root->object());
    step(30);
    ASSERT_GT(child->particleCount(), 0u);
    // The first argument includes the children and the second removes living particles.
    root->stop(true, true);
    EXPECT_EQ(root->particleCount(), 0u);
    EXPECT_EQ(child->particleCount(), 0u);
    EXPECT_FALSE(child->isPlaying());
    // A child that had merely been cleared would fill up again in these frames.
    step(30);
    EXPECT_EQ(child->particleCount(), 0u);

    // Without children only the root is touched.
    root->play(false);
    // play(false) on the root leaves the child stopped, so the child is started separately.
    child->play(false);
    step(30);
    root->stop(false, true);
    EXPECT_EQ(root->particleCount(), 0u);
    EXPECT_GT(child->particleCount(), 0u);
    EXPECT_TRUE(child->isEmitting());
}

TEST_F(ParticleSystemTest, PlayRestartsTheSystem) {
    ParticleSystem* ps = makeSystem();
    step(45);
    ps->stop();
    // stop() by itself lets particles live on, so the count of 0 below shows that play() clears
    // them.
    ps->play();
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FLOAT_EQ(ps->time(), 0.0f);
    EXPECT_TRUE(ps->isEmitting());
    step(60);
    EXPECT_EQ(ps->particleCount(), 10u);
}

TEST_F(ParticleSystemTest, BurstsDurationAndLoop) {
    struct Case {
        bool loop;
        float duration;
        // The values are the start time, the particles per cycle, the number of cycles and the gap
        // between cycles; 0 cycles means no end.
        ParticleBurst burst;
        int frames;
        size_t count;
    };
    const Case cases[] = {
        {false, 1, {0, 5, 1, 0.1f}, 60, 5},     // one burst at the start
        {false, 1, {0.5f, 3, 2, 0.25f}, 60, 6}, // two cycles, 0.25 s apart
        {false, 1, {0, 4, 1, 0.1f}, 180, 4},    // a finished system emits no more
        {true, 1, {0, 4, 1, 0.1f}, 150, 12},    // a looping one repeats at 0, 1 and 2 s
        {true, 1, {0, 1, 0, 0.25f}, 60, 5},     // endless cycles every 0.25 s: 0, .25, .5, .75, 1
    };
    for (const Case& c : cases) {
        ParticleSystem* ps = makeSystem();
        // With the rate at zero, what is counted comes from the burst.
        ps->rateOverTime = 0;
        ps->loop = c.loop;
        ps->duration = c.duration;
        ps->bursts = {c.burst};
        ps->play();
        // The longest case runs for 3 s, less than the 5 s lifetime, so nothing expires and the
        // count is the total emitted. In the second case, cycles at 0.5 and 0.75 s give 2 x 3 = 6.
        step(c.frames);
        EXPECT_EQ(ps->particleCount(), c.count) << "burst at " << c.burst.time << " loop " << c.loop;
        // Removed so that the next case runs alone in the world.
        world().destroyImmediate(&ps->object());
    }
}

TEST_F(ParticleSystemTest, NonLoopingSystemEndsAfterItsParticles) {
    ParticleSystem* ps = makeSystem();
    ps->loop = false;
    ps->duration = 0.5f;
    ps->startLifetime = 0.25f;
    ps->play();
    // 30 frames use up the 0.5 s duration while the last particles still live. Those are gone by
    // 0.75 s at the latest, and 20 more frames reach about 0.83 s.
    step(30);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isAlive());
    step(20);
    EXPECT_FALSE(ps->isAlive());
}

// A one-shot hands its particle storage back once over; a looping one keeps it for its next play,
// and so does a one-shot told to keep its buffers.
TEST_F(ParticleSystemTest, FinishedOneShotKeepsNoStorage) {
    struct Case {
        bool loop, keep;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        const bool loop = c.loop;
        ParticleSystem* ps = makeSystem();
        ps->rateOverTime = 0;
        ps->loop = loop;
        ps->keepBuffers = c.keep;
        ps->duration = 0.5f;
        ps->startLifetime = 0.25f;
        ps->bursts = {{0, 18, 1, 0.1f}};
        ps->play();
        step();
        ASSERT_EQ(ps->particleCount(), 18u);
        // Adding particles one by one would usually overshoot to a larger capacity; exactly 18
        // means the room was reserved for the whole burst.
        EXPECT_EQ(ps->particles().capacity(), 18u) << "a burst gets its room at once";
        // A looping system would repeat its burst and stay alive, so it has to be stopped before
        // it can drain.
        if (loop) ps->stop();
        step(60);
        EXPECT_FALSE(ps->isAlive()) << "loop " << loop;
        // Compares two conditions: the capacity must be zero exactly when the system neither loops
        // nor keeps its buffers.
        EXPECT_EQ(ps->particles().capacity() == 0, !loop && !c.keep) << "loop " << loop << " keep " << c.keep;
        // Playing again must work whether the storage was released or kept.
        ps->play();
        step();
        EXPECT_EQ(ps->particleCount(), 18u) << "loop " << loop;
        world().destroyImmediate(&ps->object());
    }
}

TEST_F(ParticleSystemTest, StartDelayHoldsEmission) {
    ParticleSystem* ps = makeSystem();
    ps->startDelay = 0.5f;
    ps->play();
    // These 30 frames are spent on the 0.5 s delay, so the ten particles of the next second are
    // the first.
    step(30);
    EXPECT_EQ(ps->particleCount(), 0u);
    step(60);
    EXPECT_EQ(ps->particleCount(), 10u);
}

TEST_F(ParticleSystemTest, TimeScaleZeroFreezesParticles) {
    ParticleSystem* ps = makeSystem();
    // Gravity would change speed as well as position, so a frozen system must hold that back too.
    ps->gravityModifier = 1;
    step(30);
    // A copy, because the system's own list is read again after the pause.
    std::vector<Particle> before = ps->particles();
    engine().time().setTimeScale(0);
    step(30);
    ASSERT_EQ(ps->particles().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // Exact equality on purpose: with no time passing, even a rounding error would mean that
        // the particle was updated.
        EXPECT_EQ(ps->particles()[i].position, before[i].position);
        EXPECT_EQ(ps->particles()[i].age, before[i].age);
    }
    EXPECT_NEAR(ps->time(), 0.5f, 1e-5f);
}

// A direct tick with a hand-held clock: one step of 0.1 s from the effects service.
TEST_F(ParticleSystemTest, ServiceTickAdvancesActiveSystemsOnly) {
    ParticleSystem* on = makeSystem("on");
    ParticleSystem* off = makeSystem("off");
    off->setEnabled(false);
    // 0.1 s at ten per second is exactly one particle. The disabled system is skipped although the
    // service is ticked directly.
    engine().service<Effects>().tick(0.1f);
    EXPECT_EQ(on->particleCount(), 1u);
    EXPECT_EQ(off->particleCount(), 0u);
}

TEST_F(ParticleSystemTest, MaxParticlesCapsEmission) {
    ParticleSystem* ps = makeSystem();
    ps->maxParticles = 3;
    // A request above the cap is cut down to the room left and not refused.
    ps->emit(10);
    EXPECT_EQ(ps->particleCount(), 3u);
}

// Every module at once, from the seeded engine random source: counts and positions are pinned.
ParticleSystem* configureGolden(ParticleSystem* ps) {
    ps->duration = 1;
    ps->loop = true;
    // A pair is a range from which a particle draws its value. Changing the ranges, or the number
    // or order of the draws, shifts the pinned results below.
    ps->startLifetime = {0.6f, 1.2f};
    ps->startSpeed = {1, 2};
    ps->startSize = {0.2f, 0.4f};
    ps->startRotation = {0, 90};
    ps->startColor.min = {1, 0, 0, 1};
    ps->startColor.max = {1, 1, 0, 1};
    ps->gravityModifier = 0.5f;
    ps->rateOverTime = 20;
    ps->bursts = {{0.25f, 4, 2, 0.5f}};
    ps->shape = ParticleShape::Cone;
    ps->radius = 0.5f;
    ps->angle = 30;
    ps->colorOverLifetime.keys = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
    ps->sizeOverLifetime.keys = {{0, 1}, {1, 0}};
    ps->simulationSpace = SimulationSpace::World;
    ps->textureSheet = true;
    ps->tilesX = 2;
    ps->tilesY = 2;
    // The sheet has 2 x 2 = 4 tiles, so this range spans the frames 0 to 3.
    ps->sheetStartFrame = {0, 4};
    return ps;
}

TEST_F(ParticleSystemTest, GoldenRunPinsCountsAndPositions) {
    ParticleSystem* ps = configureGolden(makeSystem());
    // Particles in world space take the emitter's pose when they are born, so it is set before
    // play().
    ps->transform().setPosition({1, 2, 0});
    ps->transform().setLocalEulerZ(90);
    ps->play();
    std::vector<size_t> counts;
    for (int i = 0; i < 6; ++i) {
        step(15);
        counts.push_back(ps->particleCount());
    }
    // Sampled every 0.25 s, in which the rate adds 5. The burst of 4 at 0.25 s makes the first
    // count 9, then 14 follows, and the second burst at 0.75 s gives 23. After that the shortest
    // lifetimes, from 0.6 s, start to run out.
    EXPECT_EQ(counts, (std::vector<size_t>{9, 14, 23, 27, 31, 25}));
    const Vec2 golden[] = {{-0.979496f, -1.486312f}, {-0.031760f, -0.637543f}, {-0.541545f, -0.486646f}};
    for (size_t i = 0; i < 3; ++i) {
        Vec2 p = ps->worldPosition(ps->particles()[i]);
        EXPECT_NEAR(p.x, golden[i].x, 1e-5f) << i;
        EXPECT_NEAR(p.y, golden[i].y, 1e-5f) << i;
    }
    const Particle& first = ps->particles()[0];
    EXPECT_EQ(ps->currentFrame(first), 2);
    // The particle is almost at the end of its life: size and alpha both fall from 1 to 0, so
    // about 0.0075 is left of each, and 0.002008 belongs to a start size near 0.27.
    EXPECT_NEAR(ps->currentSize(first), 0.002008f, 1e-6f);
    EXPECT_NEAR(ps->currentColor(first).a, 0.007491f, 1e-6f);
}

TEST_F(ParticleSystemTest, HierarchyScaleAppliesToShapeSizeAndSpeed) {
    auto run = [&](float scale, SimulationSpace space) {
        // Seeding again gives both scales the same random draws; without it the particles could
        // not be compared one to one.
        engine().setRandom(std::make_unique<Random>(42));
        SceneObject* wrapper = world().createObject("wrapper");
        // The scale sits on the parent, so the test covers scale that the emitter inherits.
        wrapper->transform().setLocalScale({scale, scale, 1});
        ParticleSystem* ps = makeSystem("fx", wrapper);
        ps->shape = ParticleShape::Box;
        ps->boxSize = {1, 0.5f};
        ps->startSize = {0.1f, 0.3f};
        ps->startSpeed = {1, 3};
        ps->gravityModifier = 0.2f;
        ps->simulationSpace = space;
        ps->play();
        step(30);
        std::vector<std::pair<Vec2, float>> out;
        for (const Particle& p : ps->particles())
            out.push_back({ps->worldPosition(p), ps->currentSize(p)});
        world().destroyImmediate(wrapper);
        return out;
    };
    for (SimulationSpace space : {SimulationSpace::Local, SimulationSpace::World}) {
        auto one = run(1, space);
        auto hundred = run(100, space);
        // 30 frames at ten per second give five particles.
        ASSERT_EQ(one.size(), 5u);
        ASSERT_EQ(hundred.size(), one.size());
        for (size_t i = 0; i < one.size(); ++i) {
            // At scale 100 a particle must be 100 times as far out, with the share from speed and
            // gravity included. The tolerance is wide because the compared values are that large.
            EXPECT_NEAR(hundred[i].first.x, one[i].first.x * 100, 1e-2f);
            EXPECT_NEAR(hundred[i].first.y, one[i].first.y * 100, 1e-2f);
            EXPECT_NEAR(hundred[i].second, one[i].second * 100, 1e-3f);
        }
    }
}

TEST_F(ParticleSystemTest, LocalSpaceParticlesFollowTheEmitterWorldSpaceOnesStay) {
    ParticleSystem* local = makeSystem("local");
    ParticleSystem* worldPs = makeSystem("world");
    worldPs->simulationSpace = SimulationSpace::World;
    for (ParticleSystem* ps : {local, worldPs}) {
        ps->shape = ParticleShape::Point;
        // Without speed and with a point shape, the particle stays where it was born, so a later
        // change of position comes from the emitter.
        ps->startSpeed = 0;
        ps->rateOverTime = 0;
        ps->play();
        ps->emit(1);
    }
    // The emitters move after the particles are born: the local one is carried to (3,0), the world
    // one remains at the origin.
    local->transform().setPosition({3, 0, 0});
    worldPs->transform().setPosition({3, 0, 0});
    step();
    EXPECT_EQ(local->worldPosition(local->particles()[0]), (Vec2{3, 0}));
    EXPECT_EQ(worldPs->worldPosition(worldPs->particles()[0]), (Vec2{0, 0}));
}

TEST_F(ParticleSystemTest, SubmitDrawsOneQuadPerParticleWithTheRendererSettings) {
    ParticleSystem* ps = makeSystem();
    ps->rateOverTime = 0;
    ps->shape = ParticleShape::Point;
    ps->startSpeed = 0;
    ps->startSize = 2;
    ps->sortingLayer = 3;
    ps->sortingOrder = 7;
    auto mat = std::make_shared<Material>();
    mat->blend = BlendMode::Add;
    mat->tint = {1, 1, 1, 0.5f};
    ps->setSharedMaterial(mat);
    ps->play();
    ps->emit(2);
    DrawList list;
    // The default transform leaves the vertices in world coordinates, so sizes and positions can
    // be compared directly.
    ps->submit(list, Affine2{});
    ASSERT_EQ(list.itemCount(), 1u);
    const DrawItem& it = list.passes()[0].items[0];
    // A quad takes four vertices and six indices, so two particles make 8 and 12.
    EXPECT_EQ(it.vertexCount, 8u);
    EXPECT_EQ(it.indexCount, 12u);
    EXPECT_EQ(it.key.layer, 3);
    EXPECT_EQ(it.key.order, 7);
    EXPECT_EQ(it.blend, BlendMode::Add);
    auto v = list.vertices(it);
    // The tint's alpha of 0.5 is stored as a byte: 127.5 rounds to 128.
    EXPECT_EQ(v[0].color.a, 128);
    // The quad is not rotated, so its edge lies along one axis and the sum of both differences is
    // its length, the start size 2.
    EXPECT_NEAR(std::fabs(v[1].x - v[0].x) + std::fabs(v[1].y - v[0].y), 2.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, SubmittedQuadsSitOnTheParticlesAndTurnWithThem) {
    struct Case {
        SimulationSpace space;
        float emitterTurn;
    };
    // The world case turns the emitter too, but there the turn must not reach the quads.
    for (const Case c : {Case{SimulationSpace::Local, 90}, Case{SimulationSpace::Local, 33},
                         Case{SimulationSpace::World, 90}}) {
        ParticleSystem* ps = makeSystem();
        ps->simulationSpace = c.space;
        ps->shape = ParticleShape::Box;
        ps->boxSize = {1, 0.5f};
        ps->startSize = {0.2f, 0.6f};
        ps->startRotation = {0, 180};
        ps->transform().setPosition({1, 2, 0});
        ps->transform().setLocalEulerZ(c.emitterTurn);
        ps->play();
        step(20);
        ASSERT_GT(ps->particleCount(), 2u);
        DrawList list;
        ps->submit(list, Affine2{});
        const auto v = list.vertices(list.passes()[0].items[0]);
        ASSERT_EQ(v.size(), ps->particleCount() * 4);
        for (size_t i = 0; i < ps->particleCount(); ++i) {
            const Particle& p = ps->particles()[i];
            const Vec2 at = ps->worldPosition(p);
            // Quads come in the order of particles(), four vertices each, so particle i starts at
            // vertex 4 * i.
            const Vertex* q = &v[i * 4];
            // Corners 0 and 2 are opposite, so their midpoint is the centre of the quad.
            EXPECT_NEAR((q[0].x + q[2].x) * 0.5f, at.x, 1e-4f) << i;
            EXPECT_NEAR((q[0].y + q[2].y) * 0.5f, at.y, 1e-4f) << i;
            // The top edge runs along the particle's own turn (plus the emitter's in local space).
            const float turn = (p.rotation + (c.space == SimulationSpace::Local ? c.emitterTurn : 0)) * Deg2Rad;
            const float size = ps->currentSize(p);
            // The edge from corner 0 to corner 1 is the size turned by the angle: size 0.4 at 90
            // degrees gives (0, 0.4).
            EXPECT_NEAR(q[1].x - q[0].x, size * std::cos(turn), 1e-4f) << i;
            EXPECT_NEAR(q[1].y - q[0].y, size * std::sin(turn), 1e-4f) << i;
        }
        world().destroyImmediate(&ps->object());
    }
}

TEST_F(ParticleSystemTest, RendererDrawsParticlesInTheCameraPass) {
    Renderer& r = engine().service<Renderer>();
    SceneObject* cam = world().createObject("MainCamera");
    cam->transform().setPosition({0, 0, -10});
    cam->addComponent<Camera>();
    ParticleSystem* ps = makeSystem();
    // The unusual order marks this system's items, so they can be picked out of the whole draw
    // list.
    ps->sortingOrder = 42;
    step(30);
    // Vertices are summed over passes and items, so the check does not depend on how the renderer
    // splits them.
    size_t found = 0;
    for (const DrawPass& pass : r.drawList().passes())
        for (const DrawItem& it : pass.items)
            if (it.key.order == 42) found += it.vertexCount;
    EXPECT_EQ(found, 4 * ps->particleCount());
}

} // namespace
} // namespace plat
