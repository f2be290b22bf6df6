/*
 * Stores the language choice that text lookup and the package path read on each call; until
 * setLanguage runs, they use Chinese.
 */
#include "core/mgrLanguage.h"

#include "platform/sys/Log.h"
#include "core/db.h"

void mgrLanguage::setLanguage(const char* code) {
    // A string_view must not be built from a null pointer. The match below is case-sensitive.
    std::string_view c = code ? std::string_view(code) : std::string_view();
    language = code && (c == "zh-cn" || c == "zh-tw" || c == "zhtw") ? Language::Chinese : Language::English;
    plat::Log::info("语言:" + std::string(code ? code : "null"));
}

std::string mgrLanguage::get(std::string_view id) {
    const db_d::language_db* row = db::get_language_db_map().get(id);
    if (!row) return {};
    return language == Language::Chinese ? row->chinese : row->english;
}

const char* mgrLanguage::packagePath() {
    return language == Language::English ? "Assets/Game/fgui/i18n_en/i18n_en" : "Assets/Game/fgui/i18n_zhcn/i18n_zhcn";
}
