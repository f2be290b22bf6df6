// Number texts and composite formatting in the invariant culture: "." decimal mark, no digit
// grouping, "-" for negatives.
//
// Default text: floats G7, doubles G15 (significant digits, trailing zeros dropped, exponent
// form "1.5E-06" / "1.234568E+07" when the decimal exponent is < -5 or >= the precision; -0 is "0").
// "fN": the G7/G15 digits rounded to N decimals, halves away from zero, always N decimals.
// "pN": the same digits shifted two places (no multiplication), rounded as fN, then " %".
// Booleans are "True"/"False"; a null text is "".
//
// Format strings for numbers: "" (default), "fN"/"FN", "pN"/"PN", "gN"/"GN" (N significant
// digits), "dN"/"DN" (integers, zero-padded to N digits) and digit patterns such as "00" or "0.00"
// (zero-padded integer part, fixed decimals, halves away from zero). Anything else prints the
// default text.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace plat {

// One argument of Fmt::format, held by reference to the caller's value (texts) or by value.
struct FmtArg {
    enum class Type { Null, Bool, Int, UInt, Float, Double, Text };
    Type type = Type::Null;
    union {
        bool b;
        int64_t i;
        uint64_t u;
        float f;
        double d;
    };
    std::string_view text;

    FmtArg() : i(0) {}
    FmtArg(std::nullptr_t) : i(0) {}
    FmtArg(bool v) : type(Type::Bool), b(v) {}
    template <std::signed_integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>) FmtArg(I v) : type(Type::Int), i(v) {}
    template <std::unsigned_integral I>
    requires(!std::same_as<I, bool>) FmtArg(I v) : type(Type::UInt), u(v) {}
    FmtArg(float v) : type(Type::Float), f(v) {}
    FmtArg(double v) : type(Type::Double), d(v) {}
    FmtArg(const char* v) : type(v ? Type::Text : Type::Null), i(0), text(v ? v : "") {}
    FmtArg(std::string_view v) : type(Type::Text), i(0), text(v) {}
    FmtArg(const std::string& v) : type(Type::Text), i(0), text(v) {}
    FmtArg(const std::optional<std::string>& v)
        : type(v ? Type::Text : Type::Null), i(0), text(v ? std::string_view(*v) : std::string_view()) {}
    // Enums print as their number.
    template <class E>
    requires std::is_enum_v<E> FmtArg(E v) : FmtArg(static_cast<std::underlying_type_t<E>>(v)) {}
};

class Fmt {
  public:
    // Default texts.
    static std::string toString(float v);  // G7
    static std::string toString(double v); // G15
    static std::string toString(int64_t v);
    static std::string toString(uint64_t v);
    static std::string toString(bool v) { return v ? "True" : "False"; }
    // Every other integer type (int, short, long long, unsigned...).
    template <std::integral I>
    requires(!std::same_as<I, bool>) static std::string toString(I v) {
        if constexpr (std::is_signed_v<I>)
            return toString(static_cast<int64_t>(v));
        else
            return toString(static_cast<uint64_t>(v));
    }

    // With a format string ("f1", "p0", "00", ...; see above).
    static std::string toString(float v, std::string_view desc);
    static std::string toString(double v, std::string_view desc);
    static std::string toString(int64_t v, std::string_view desc);
    template <std::integral I>
    requires(!std::same_as<I, bool>) static std::string toString(I v, std::string_view desc) {
        return toString(FmtArg(v), desc);
    }

    // "fN" and "pN" directly.
    static std::string fixed(float v, int decimals);
    static std::string fixed(double v, int decimals);
    static std::string percent(float v, int decimals);
    static std::string percent(double v, int decimals);

    // Composite format: "{0}", "{1:f1}", "{0,5}" / "{0,-5}" (padded to a width), "{{" and "}}".
    // An item with a bad index or syntax is copied as written.
    template <class... Args> static std::string format(std::string_view pattern, const Args&... args) {
        if constexpr (sizeof...(Args) == 0) {
            return formatArgs(pattern, nullptr, 0);
        } else {
            const FmtArg list[] = {FmtArg(args)...};
            return formatArgs(pattern, list, sizeof...(Args));
        }
    }
    static std::string formatArgs(std::string_view pattern, const FmtArg* args, std::size_t count);
    // One argument as the composite format prints it.
    static std::string toString(const FmtArg& arg, std::string_view desc = {});

    // Parsing: surrounding white space and a sign allowed; integers are plain decimal digits,
    // floats also take a fraction and an exponent. Grouping, hex, "Infinity"/"NaN" and out-of-range
    // values give nullopt. Floats are read directly as float (no detour through double).
    static std::optional<int32_t> parseInt(std::string_view text);
    static std::optional<int64_t> parseInt64(std::string_view text);
    static std::optional<float> parseFloat(std::string_view text);
    static std::optional<double> parseDouble(std::string_view text);
};

} // namespace plat
