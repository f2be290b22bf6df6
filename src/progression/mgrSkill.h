// The skill catalogue: every skill record of the skill file, read once on the manager's first frame.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/SkillStruct.h"
#include "platform/scene/Component.h"

// A manager on the persistent Main object; its state is static.
class mgrSkill : public plat::Component {
  public:
    static constexpr const char* SKILL_DATA = "Assets/Game/cfg/skill_data.json";

    static inline mgrSkill* Inst = nullptr;
    // The catalogue, in file order.
    static inline std::vector<SkillStruct::sSkill> skillList;

    // Reads the catalogue from a skill file's text; a broken file leaves it empty. Logs every
    // issue with the file's name.
    static void parseSkillData(std::string_view text, const std::string& file = SKILL_DATA);
    // The first skill with this id; null, with a warning, when there is none. Records stay in
    // place until the catalogue is read again.
    static const SkillStruct::sSkill* getSkill(const std::string& id);
    // The first skill of a group, or null.
    static const SkillStruct::sSkill* getOne(int group);

    // Back to the start-of-process state (engine reset hook).
    static void reset();

    void onCreated() override;
    void onStart() override;
    void onDestroyed() override;

  private:
    // Catalogue position of each id.
    static inline std::map<std::string, size_t, std::less<>> byId;
};
