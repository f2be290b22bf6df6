/*
 * Turns the JSON text of a skill file into skill records and classifies which kind of value each
 * property of an operation takes. readSkillFile parses the text and filters the records, readSkill
 * fills one record, and readOperate fills each entry of its operateList. They read members through
 * Reader, which leaves the default in place when a member is absent or has the wrong type.
 * Problems do not stop the reading of other records: they are appended to one issues list, passed
 * down by reference, with the row and the path of the member.
 */
#include "core/SkillStruct.h"
#include "core/JsonKind.h"

#include "platform/data/Json.h"

#include <set>

using plat::Json;
using OpValue = SkillStruct::OpValue;

// Switches on the plain number because a file may hold a value with no enumerator:
// Reader::enumeration stores any 32-bit integer. Numbers not listed here, negative ones included,
// come out as Unknown.
SkillStruct::OpValue SkillStruct::heroPropValue(HeroProp p) {
    switch (static_cast<int>(p)) {
    case 0:
        return OpValue::None;
    case 5:
        return OpValue::Bool;
    case 6:
    case 7:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
        return OpValue::Number;
    case 30:
    case 39:
    case 44:
        return OpValue::Untested;
    case 31:
    case 32:
    case 36:
    case 46:
        return OpValue::Chain;
    case 33:
    case 34:
    case 35:
    case 37:
        return OpValue::Number;
    case 38:
        return OpValue::Lists;
    case 40:
    case 41:
    case 42:
    case 43:
    case 45:
    case 47:
    case 48:
    case 49:
    case 51:
    case 52:
    case 56:
    case 57:
        return OpValue::Number;
    case 50:
    case 53:
    case 54:
    case 55:
        return OpValue::Whole;
    default:
        return OpValue::Unknown;
    }
}

SkillStruct::OpValue SkillStruct::rolePropValue(RoleProp p) {
    switch (static_cast<int>(p)) {
    case 0:
        return OpValue::None;
    case 1:
    case 2:
    case 3:
        return OpValue::Untested;
    case 4:
        return OpValue::Number;
    default:
        return OpValue::Unknown;
    }
}

SkillStruct::OpValue SkillStruct::weaponPropValue(WeaponProp p) {
    switch (static_cast<int>(p)) {
    case 0:
    case 13:
        return OpValue::None;
    case 5:
    case 6:
        return OpValue::Whole;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 15:
    case 18:
    case 19:
        return OpValue::Bool;
    case 26:
        return OpValue::Text;
    case 28:
        return OpValue::Untested;
    default:
        // The numbers from 1 to 27 not listed above are Number, so 7 and 14 give Number, while 29
        // or -1 give Unknown.
        return static_cast<int>(p) >= 1 && static_cast<int>(p) <= 27 ? OpValue::Number : OpValue::Unknown;
    }
}

// Whole and Chain values are held in the same parameter type as Number. The kinds without a single
// parameter type (None, Lists, Untested, Unknown) give an empty result.
std::optional<SkillStruct::ParamType> SkillStruct::paramFor(OpValue v) {
    switch (v) {
    case OpValue::Number:
    case OpValue::Whole:
    case OpValue::Chain:
        return ParamType::数值;
    case OpValue::Bool:
        return ParamType::布尔;
    case OpValue::Text:
        return ParamType::字符串;
    default:
        return std::nullopt;
    }
}

namespace {

// Reads the members of one object into a record; wrong types keep the default and are noted.
struct Reader {
    const Json& obj;
    std::string row;
    std::string prefix;
    std::vector<SkillStruct::FileIssue>& issues;

    // Null means the member is absent, which the readers accept silently. A member that is present
    // with a JSON null is found and reported as a wrong type.
    const Json* find(const char* key) const {
        auto it = obj.find(key);
        return it == obj.end() ? nullptr : &*it;
    }
    // The prefix gives the full path: "operateList[2].param." and "floatValue" are noted as
    // "operateList[2].param.floatValue".
    void wrong(const char* key, const Json& v, const char* expected) {
        issues.push_back(
            {row, prefix + key,
             std::string("expected ") + expected + ", found " + jsonKindName(v) + "; the default is kept"});
    }
    void text(const char* key, std::string& out) {
        if (const Json* v = find(key)) {
            if (v->is_string())
                out = v->get<std::string>();
            else
                wrong(key, *v, "text");
        }
    }
    void flag(const char* key, bool& out) {
        if (const Json* v = find(key)) {
            if (v->is_boolean())
                out = v->get<bool>();
            else
                wrong(key, *v, "bool");
        }
    }
    static bool fitsInt(const Json& v) {
        if (!v.is_number_integer()) return false;
        // Unsigned values are compared as unsigned first, since one above the int64 range could
        // turn negative when read as int64 and pass the check below. So 2147483647 fits and
        // 2147483648 does not.
        if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX);
        const int64_t n = v.get<int64_t>();
        return n >= INT32_MIN && n <= INT32_MAX;
    }
    void whole(const char* key, int32_t& out) {
        if (const Json* v = find(key)) {
            if (fitsInt(*v))
                out = static_cast<int32_t>(v->get<int64_t>());
            else
                wrong(key, *v, "an integer");
        }
    }
    // Goes through whole, so a wrong type leaves the default. The number is not checked against
    // the enumerators, so code that switches on the result needs a default case.
    template <class E> void enumeration(const char* key, E& out) {
        int32_t n = static_cast<int32_t>(out);
        whole(key, n);
        out = static_cast<E>(n);
    }
    void number(const char* key, float& out) {
        if (const Json* v = find(key)) {
            if (v->is_number())
                out = v->get<float>();
            else
                wrong(key, *v, "a number");
        }
    }
    // All or nothing: the elements are checked before `out` is cleared, so ["a", 3] keeps the
    // whole default and adds one issue. An empty array is valid and empties the list.
    void texts(const char* key, std::vector<std::string>& out) {
        const Json* v = find(key);
        if (!v) return;
        bool ok = v->is_array();
        if (ok)
            for (const Json& e : *v)
                ok = ok && e.is_string();
        if (!ok) return wrong(key, *v, "a list of texts");
        out.clear();
        for (const Json& e : *v)
            out.push_back(e.get<std::string>());
    }
    void wholes(const char* key, std::vector<int32_t>& out) {
        const Json* v = find(key);
        if (!v) return;
        bool ok = v->is_array();
        if (ok)
            for (const Json& e : *v)
                ok = ok && fitsInt(e);
        if (!ok) return wrong(key, *v, "a list of integers");
        out.clear();
        for (const Json& e : *v)
            out.push_back(static_cast<int32_t>(e.get<int64_t>()));
    }
};

SkillStruct::sSkillOperate readOperate(const Json& obj, const std::string& row, const std::string& prefix,
                                       std::vector<SkillStruct::FileIssue>& issues) {
    SkillStruct::sSkillOperate op;
    Reader r{obj, row, prefix, issues};
    r.enumeration("targetType", op.targetType);
    r.enumeration("roleProp", op.roleProp);
    r.enumeration("weaponProp", op.weaponProp);
    r.enumeration("towerProp", op.towerProp);
    if (const Json* p = r.find("param")) {
        if (p->is_object()) {
            // A second reader over the nested object, with a longer prefix so its issues show the
            // full path. The three values are read whatever `type` says.
            Reader pr{*p, row, prefix + "param.", issues};
            pr.enumeration("type", op.param.type);
            pr.enumeration("paramFun", op.param.paramFun);
            pr.text("strValue", op.param.strValue);
            pr.flag("boolValue", op.param.boolValue);
            pr.number("floatValue", op.param.floatValue);
        } else {
            r.wrong("param", *p, "an object");
        }
    }
    r.enumeration("damageType", op.damageType);
    r.texts("skillList", op.skillList);
    r.wholes("weightList", op.weightList);
    r.whole("damageTypeMask", op.damageTypeMask);
    return op;
}

SkillStruct::sSkill readSkill(const Json& obj, const std::string& row,
                              std::vector<SkillStruct::FileIssue>& issues) {
    SkillStruct::sSkill s;
    Reader r{obj, row, "", issues};
    r.text("id", s.id);
    r.text("name", s.name);
    r.text("desc", s.desc);
    r.whole("weight", s.weight);
    r.whole("group", s.group);
    r.text("icon", s.icon);
    r.text("sprite", s.sprite);
    r.flag("bSuper", s.bSuper);
    r.enumeration("type", s.type);
    r.flag("bRepeat", s.bRepeat);
    r.texts("includeSkill", s.includeSkill);
    r.flag("isIncludeAllSkill", s.isIncludeAllSkill);
    r.texts("excludeSkill", s.excludeSkill);
    r.whole("includeGroup", s.includeGroup);
    r.texts("includeWeapon", s.includeWeapon);
    r.texts("excludeWeapon", s.excludeWeapon);
    r.flag("isInclude", s.isInclude);
    r.texts("conditionWeapon", s.conditionWeapon);
    r.wholes("includeMap", s.includeMap);
    r.wholes("excludeMap", s.excludeMap);
    r.texts("includeTower", s.includeTower);
    if (const Json* ops = r.find("operateList")) {
        if (!ops->is_array()) {
            r.wrong("operateList", *ops, "a list of operations");
        } else {
            int i = 0;
            for (const Json& o : *ops) {
                // The index advances before the object check, so paths follow positions in the
                // file: if entry 0 is skipped, the next is still operateList[1], though it lands
                // first in the result.
                const std::string at = "operateList[" + std::to_string(i++) + "]";
                if (!o.is_object()) {
                    issues.push_back({row, at,
                                      std::string("expected an operation object, found ") + jsonKindName(o) +
                                          "; the operation is skipped"});
                    continue;
                }
                s.operateList.push_back(readOperate(o, row, at + ".", issues));
            }
        }
    }
    return s;
}

} // namespace

std::vector<SkillStruct::sSkill> SkillStruct::readSkillFile(std::string_view text,
                                                            std::vector<FileIssue>& issues) {
    std::vector<sSkill> out;
    std::string why;
    plat::ParseLimits limits;
    // 64 shifted left by 20 is 67108864 bytes, the largest text the parser is asked to accept.
    limits.maxBytes = 64u << 20;
    std::optional<Json> root = plat::tryParseJson(text, limits, why);
    if (!root) {
        // Row and field are left empty because the problem concerns the whole text, not one
        // record.
        issues.push_back({"", "", "not JSON: " + why});
        return out;
    }
    if (!root->is_array()) {
        issues.push_back(
            {"", "", std::string("expected an array of skill records, found ") + jsonKindName(*root)});
        return out;
    }
    std::set<std::string> seen;
    int pos = 0;
    for (const Json& rec : *root) {
        // Until its id is known, a record is named by its position, such as [3]; readSkill's
        // issues carry the id instead.
        const std::string at = "[" + std::to_string(pos++) + "]";
        if (!rec.is_object()) {
            issues.push_back({at, "",
                              std::string("expected a skill record object, found ") + jsonKindName(rec) +
                                  "; the record is skipped"});
            continue;
        }
        auto id = rec.find("id");
        // The order of the tests matters: the iterator must be valid before it is read, and the
        // value must be a string before it is fetched as one.
        if (id == rec.end() || !id->is_string() || id->get<std::string>().empty()) {
            issues.push_back({at, "id", "missing skill id; the record is skipped"});
            continue;
        }
        const std::string key = id->get<std::string>();
        if (seen.count(key)) {
            issues.push_back({key, "id", "duplicate skill id; the first record is kept"});
            continue;
        }
        // Only ids of accepted records enter the set. The id counts as taken even if readSkill
        // then notes wrong members, so a later record with the same id does not replace this one.
        seen.insert(key);
        out.push_back(readSkill(rec, key, issues));
    }
    return out;
}
