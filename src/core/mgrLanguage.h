#pragma once
// The game's language, chosen once at start-up, and the text lookup in language_db.
#include "platform/scene/Component.h"

#include <string>
#include <string_view>

enum class Language : int { Chinese = 0, English = 1 };

// A manager on the persistent Main object; its state and operations are static.
class mgrLanguage : public plat::Component {
public:
    static inline Language language = Language::Chinese;

    // "zh-cn", "zh-tw" and "zhtw" select Chinese; every other code, null included, English.
    static void setLanguage(const char* code);
    static void setLanguage(const std::string& code) { setLanguage(code.c_str()); }
    // The text of a language_db row in the current language; empty when there is none.
    static std::string get(std::string_view id);
    // The page of a layout's "i18n" controller.
    static int controllerIndex() { return static_cast<int>(language); }
    static constexpr const char* CONTROLLER = "i18n";
    // The UI package of the current language.
    static const char* packagePath();
};
