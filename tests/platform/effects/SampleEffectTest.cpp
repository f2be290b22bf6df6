/*
 * Instantiates one effect prefab from the assets folder and checks both the values that reach its
 * particle systems and how they behave over simulated frames. The text is parsed under its asset
 * key, FileEnv turns the texture keys it refers to into files on disk, and the fixture's log tells
 * whether a property was turned down. Components are registered before the template is parsed and
 * instantiated.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "EngineFixture.h"
#include "platform/effects/Effects.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/render/Texture.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"

namespace plat {
namespace {

// Loads textures straight from the assets folder.
class FileEnv : public TemplateEnv {
  public:
    std::shared_ptr<void> asset(const std::string& key, const std::string& kind) const override {
        // Any other kind, or a key outside Assets/, gives null. The prefix's seven characters are
        // cut off, so Assets/Game/a.png is read from Game/a.png below NW_ASSETS_DIR.
        if (kind != "Texture" || key.rfind("Assets/", 0) != 0) return nullptr;
        return Texture::loadFile(std::string(NW_ASSETS_DIR) + "/" + key.substr(7));
    }
    std::shared_ptr<const Template> nested(const std::string&) const override { return nullptr; }
};

class SampleEffectTest : public nwtest::EngineFixture {};

TEST_F(SampleEffectTest, SampleTemplateUsesEveryModuleAndRuns) {
    registerEffectComponents();
    std::ifstream in(std::string(NW_ASSETS_DIR) + "/Game/res/prefab/effect/Sample.prefab");
    ASSERT_TRUE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string err;
    auto tpl = Template::parse(ss.str(), "Assets/Game/res/prefab/effect/Sample.prefab", &err);
    ASSERT_TRUE(tpl) << err;
    FileEnv env;
    InstantiateOptions opt;
    opt.env = &env;
    SceneObject* root = instantiate(*tpl, opt);
    ASSERT_TRUE(root);
    EXPECT_FALSE(log.contains("Sample.prefab")) << "a property was refused";

    auto systems = root->getComponentsInChildren<ParticleSystem>();
    ASSERT_EQ(systems.size(), 4u);
    ParticleSystem* main = systems[0];
    EXPECT_TRUE(main->textureSheet);
    ASSERT_TRUE(main->sprite);
    EXPECT_EQ(main->sprite->texture->width(), 32);
    EXPECT_EQ(main->sharedMaterial()->blend, BlendMode::Add);
    EXPECT_EQ(main->sortingOrder, 10);
    EXPECT_EQ(main->bursts.size(), 1u);
    EXPECT_EQ(main->colorOverLifetime.keys.size(), 3u);
    EXPECT_EQ(main->simulationSpace, SimulationSpace::World);
    // Indexed by the shape's enum value. With four systems and four flags, each system has to use
    // a different shape.
    bool shapes[4] = {};
    for (ParticleSystem* ps : systems)
        shapes[static_cast<int>(ps->shape)] = true;
    EXPECT_TRUE(shapes[0] && shapes[1] && shapes[2] && shapes[3]);

    step(30);
    EXPECT_GT(main->particleCount(), 10u);
    EXPECT_EQ(systems[1]->particleCount(), 12u); // the second ring only
    // Called on the first system only, yet all four have to run empty within the next 120 frames.
    main->stop(true);
    step(120);
    for (ParticleSystem* ps : systems)
        EXPECT_EQ(ps->particleCount(), 0u);
}

} // namespace
} // namespace plat
