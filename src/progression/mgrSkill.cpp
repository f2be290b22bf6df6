#include "progression/mgrSkill.h"

#include "core/ResLoader.h"
#include "platform/assets/AssetDecoders.h"
#include "platform/core/Engine.h"
#include "platform/sys/Log.h"

namespace {
[[maybe_unused]] const bool kResetHooked = (plat::Engine::addResetHook([] { mgrSkill::reset(); }), true);
} // namespace

void mgrSkill::onCreated() {
    Inst = this;
}

void mgrSkill::onDestroyed() {
    if (Inst == this) Inst = nullptr;
}

void mgrSkill::onStart() {
    auto text = ResLoader::getCache<plat::TextAsset>(SKILL_DATA);
    if (!text) {
        plat::Log::error(std::string(SKILL_DATA) + ": not loaded; the skill catalogue is empty");
        parseSkillData("[]");
        return;
    }
    parseSkillData(text->text());
}

void mgrSkill::parseSkillData(std::string_view text, const std::string& file) {
    std::vector<SkillStruct::FileIssue> issues;
    skillList = SkillStruct::readSkillFile(text, issues);
    byId.clear();
    for (size_t i = 0; i < skillList.size(); ++i)
        byId.emplace(skillList[i].id, i);
    for (const SkillStruct::FileIssue& is : issues) {
        std::string where = file;
        if (!is.row.empty()) where += " " + is.row;
        if (!is.field.empty()) where += "." + is.field;
        // A file that cannot be read at all is an error; a record it mends, a warning.
        if (is.row.empty())
            plat::Log::error(where + ": " + is.message + "; the skill catalogue is empty");
        else
            plat::Log::warn(where + ": " + is.message);
    }
    plat::Log::info("mgrSkill: " + std::to_string(skillList.size()) + " skills");
}

const SkillStruct::sSkill* mgrSkill::getSkill(const std::string& id) {
    auto it = byId.find(id);
    if (it == byId.end()) {
        plat::Log::warn("找不到技能id:[" + id + "]");
        return nullptr;
    }
    return &skillList[it->second];
}

const SkillStruct::sSkill* mgrSkill::getOne(int group) {
    for (const SkillStruct::sSkill& s : skillList)
        if (s.group == group) return &s;
    return nullptr;
}

void mgrSkill::reset() {
    Inst = nullptr;
    skillList.clear();
    byId.clear();
}
