// Calling published core functions by name with arguments given as text, as a script would: the
// arguments are converted to the declared types, and the errors read like the host's script errors.
#include "kfx_max_host.h"
#include "platform/os/text.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <exception>

namespace kfx::max {

namespace {

// Splits "a b \"c d\" [1, 2, 3]" into words; quotes are removed, brackets kept.
bool splitWords(const std::string& text, std::vector<std::string>& words, std::string& error) {
    // Words are appended to `words` without clearing it. Runs of whitespace between words are
    // skipped.
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::string word;
        if (text[i] == '"') {
            bool closed = false;
            for (++i; i < text.size(); ++i) {
                // Inside quotes, a backslash escapes only a quote or another backslash; any other
                // backslash is kept. The text "a \"b\" c" in quotes becomes the one word a "b" c.
                if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                    word += text[++i];
                } else if (text[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    word += text[i];
                }
            }
            if (!closed) {
                // The whole command is put in the message so the unclosed part can be found in
                // context.
                error = "a quoted argument is not closed: " + text;
                return false;
            }
        } else if (text[i] == '[') {
            // A bracketed word runs to the first ']' and keeps its brackets and inner spaces, so
            // "[1, 2, 3]" stays one word. Brackets do not nest.
            const std::size_t close = text.find(']', i);
            if (close == std::string::npos) {
                error = "a [x,y,z] argument is not closed: " + text;
                return false;
            }
            word = text.substr(i, close - i + 1);
            i = close + 1;
        } else {
            // A plain word ends only at whitespace, so a quote or bracket inside it, as in ab"c,
            // is kept as an ordinary character.
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
                word += text[i++];
        }
        words.push_back(word);
    }
    return true;
}

template <typename T> bool parseNumber(const std::string& text, T& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // One '+' is skipped because from_chars refuses it.
    if (first != last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    // The text must be non-empty and fully consumed. "+" alone, "12abc" and, for an int, "1.5"
    // fail, and so does a value out of the type's range.
    return ec == std::errc() && end == last && first != last;
}

bool parseBool(std::string text, int& value) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // Case is ignored, so "ON", "True" and "1" give TRUE. Words such as "yes" are refused.
    if (text == "true" || text == "on" || text == "1") return value = TRUE, true;
    if (text == "false" || text == "off" || text == "0") return value = FALSE, true;
    return false;
}

bool parsePoint(const std::string& text, Point3& point) {
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
    std::string inner = text.substr(1, text.size() - 2);
    // Commas become spaces, so "[1,2,3]" and "[1 2 3]" both read. Since blanks collapse,
    // "[1,,2,3]" also reads as three numbers.
    for (char& c : inner)
        if (c == ',') c = ' ';
    std::vector<std::string> parts;
    std::string ignored;
    // Exactly three parts are needed; "[1,2]" and "[1,2,3,4]" fail.
    if (!splitWords(inner, parts, ignored) || parts.size() != 3) return false;
    for (int k = 0; k < 3; ++k)
        if (!parseNumber(parts[std::size_t(k)], point[k])) return false;
    return true;
}

// A null answer marks a type that cannot be written as text. callCoreFunction relies on this to
// refuse such arguments before trying to convert them.
const char* typeWord(ParamType2 type) {
    switch (valueKind(type)) {
    case ValueKind::Int:
        return "an integer";
    case ValueKind::Float:
        return "a float";
    case ValueKind::Bool:
        return "true or false";
    case ValueKind::String:
        return "a string";
    case ValueKind::Point:
        return "a point [x,y,z]";
    default:
        return nullptr;
    }
}

// Converts one argument word to the declared type; false when it does not read as that type.
bool convertArgument(ParamType2 type, const std::string& word, FPValue& value) {
    switch (valueKind(type)) {
    case ValueKind::Int:
    case ValueKind::Bool: {
        int v = 0;
        // Int and Bool are both stored as int. Only Bool goes through parseBool, so "on" is
        // accepted for a bool parameter but refused for an int one.
        if (!(valueKind(type) == ValueKind::Bool ? parseBool(word, v) : parseNumber(word, v))) return false;
        value.Load(type, v);
        return true;
    }
    case ValueKind::Float: {
        double v = 0.0;
        if (!parseNumber(word, v)) return false;
        value.Load(type, v);
        return true;
    }
    case ValueKind::String:
        value.Load(type, os::utf8ToUtf16(word).c_str());
        return true;
    case ValueKind::Point: {
        Point3 v;
        if (!parsePoint(word, v)) return false;
        // A by-value point is passed as a Point3. Other point types pass the address of v, and
        // LoadFrom copies it into a new Point3, so v may go out of scope afterwards.
        if (type == TYPE_POINT3_BV) {
            value.Load(type, v);
        } else {
            value.Load(type, &v);
        }
        return true;
    }
    default:
        return false;
    }
}

std::string countError(const std::string& name, std::size_t wanted, std::size_t got) {
    return "Argument count error: " + name + " wanted " + std::to_string(wanted) + ", got " +
           std::to_string(got);
}

} // namespace

std::string formatValue(const FPValue& value) {
    char text[96];
    switch (valueKind(value.type)) {
    case ValueKind::Int:
        return std::to_string(value.i);
    case ValueKind::Bool:
        return value.i ? "true" : "false";
    case ValueKind::Float:
        // %g gives the shortest usual form: 0.5 prints as "0.5" and 1e-7 as "1e-07".
        std::snprintf(text, sizeof text, "%g", double(value.f));
        return text;
    case ValueKind::String:
        // Appended, not a literal put before a temporary string: GCC 12 takes that for overlapping copies.
        return std::string("\"").append(os::utf16ToUtf8(value.s)).append("\"");
    case ValueKind::Point:
        // A point value holding no point prints as "undefined".
        if (!value.p) return "undefined";
        std::snprintf(text, sizeof text, "[%g,%g,%g]", double(value.p->x), double(value.p->y),
                      double(value.p->z));
        return text;
    default:
        // A void result prints as "OK". Other kinds that cannot be shown print their type number.
        return value.type == TYPE_VOID ? "OK" : "<value of type " + std::to_string(int(value.type)) + ">";
    }
}

CallOutcome callCoreFunction(const std::string& command, TimeValue t) {
    CallOutcome outcome;
    std::vector<std::string> words;
    // A split error is already written into outcome.error by splitWords.
    if (!splitWords(command, words, outcome.error)) return outcome;
    if (words.empty()) {
        outcome.error = "empty call: expected Interface.function followed by its arguments";
        return outcome;
    }
    const std::string target = words.front();
    // The first word names Interface.function, and the rest are its arguments in order.
    words.erase(words.begin());
    return callCoreFunction(target, words, t);
}

CallOutcome callCoreFunction(const std::string& interfaceDotFunction, const std::vector<std::string>& args,
                             TimeValue t) {
    CallOutcome outcome;
    // The last dot separates the two parts, so "A.B.f" means interface "A.B" and function "f". A
    // leading or trailing dot, or no dot, is refused.
    const std::size_t dot = interfaceDotFunction.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == interfaceDotFunction.size()) {
        outcome.error = "expected Interface.function, got \"" + interfaceDotFunction + "\"";
        return outcome;
    }
    const std::string interfaceName = interfaceDotFunction.substr(0, dot);
    const std::string functionName = interfaceDotFunction.substr(dot + 1);
    FPInterfaceDesc* desc = findCoreInterface(interfaceName);
    if (!desc) {
        std::string loaded;
        // The error lists the names of the loaded core interfaces, separated by commas, or "none".
        for (FPInterfaceDesc* d : coreInterfaces())
            loaded += (loaded.empty() ? "" : ", ") + os::utf16ToUtf8(d->internal_name);
        outcome.error = "no core interface named \"" + interfaceName +
                        "\" (loaded: " + (loaded.empty() ? "none" : loaded) + ")";
        return outcome;
    }
    // Both lookups ignore case, so "interface.FN" finds the declared function.
    const FunctionID fid = desc->FindFn(os::utf8ToUtf16(functionName).c_str());
    const FPFunctionDef* fn = fid == FP_NO_FUNCTION ? nullptr : desc->GetFnDef(fid);
    if (!fn) {
        outcome.error = "interface " + interfaceName + " has no function \"" + functionName + "\"";
        return outcome;
    }
    // Messages use the declared spellings, not the spellings that were typed.
    const std::string name = os::utf16ToUtf8(desc->internal_name) + "." + os::utf16ToUtf8(fn->internal_name);
    // Only too many arguments are refused here. Fewer are allowed, and a missing one surfaces when
    // the function reads it, as the out-of-range exception handled below.
    if (args.size() > fn->params.size()) {
        outcome.error = countError(name, fn->params.size(), args.size());
        return outcome;
    }
    FPParams params;
    for (std::size_t a = 0; a < args.size(); ++a) {
        const FPParamDef& def = fn->params[a];
        FPValue value;
        // The type is checked before conversion so that an unsupported parameter gets its own
        // message naming the type number.
        if (!typeWord(def.type)) {
            outcome.error = name + ": argument " + std::to_string(a + 1) + " has type " +
                            std::to_string(int(def.type)) + ", which script calls from the host cannot pass";
            return outcome;
        }
        if (!convertArgument(def.type, args[a], value)) {
            outcome.error = "Type error: " + name + " argument " + std::to_string(a + 1) + " (" +
                            os::utf16ToUtf8(def.internal_name) + ") wants " + typeWord(def.type) +
                            ", got \"" + args[a] + "\"";
            return outcome;
        }
        params.params.append(value);
    }
    FPStatus status = FPS_FAIL;
    try {
        // Each kind of exception becomes an error text. An out-of-range read is reported as an
        // argument-count error, because the function asked for an argument that was not passed.
        status = desc->Invoke(fid, t, outcome.value, &params);
    } catch (const MaxSDK::Util::OutOfRangeException&) {
        outcome.error = countError(name, fn->params.size(), args.size());
        return outcome;
    } catch (const MaxSDK::Util::Exception& e) {
        outcome.error = name + " raised: " + os::utf16ToUtf8(e.GetMessage());
        return outcome;
    } catch (const std::exception& e) {
        outcome.error = name + " raised: " + e.what();
        return outcome;
    }
    if (status == FPS_NO_SUCH_FUNCTION) {
        outcome.error = name + ": the interface does not carry out this function";
    } else if (status == FPS_ACTION_DISABLED) {
        outcome.error = name + ": the function is disabled";
    } else if (status != FPS_OK) {
        outcome.error = name + " failed";
    } else {
        outcome.ok = true;
        // Only a call that returns FPS_OK sets ok, and its value is also given as text.
        outcome.result = formatValue(outcome.value);
    }
    return outcome;
}

} // namespace kfx::max
