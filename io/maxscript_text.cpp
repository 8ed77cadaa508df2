// Quoting of outside text for generated MAXScript.
#include "io/maxscript_text.h"

std::string maxscriptStringLiteral(std::string_view utf8) {
    std::string literal = "\"";
    for (const char c : utf8) {
        switch (c) {
        case '"':
            literal += "\\\"";
            break;
        case '\\':
            literal += "\\\\";
            break;
        case '%':
            literal += "\\%";
            break;
        case '\n':
            literal += "\\n";
            break;
        case '\r':
            literal += "\\r";
            break;
        case '\t':
            literal += "\\t";
            break;
        default:
            // Bytes from 0x20 upward other than DEL pass unchanged, UTF-8 lead and continuation
            // bytes included, so multibyte characters survive; NUL and other controls are dropped.
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) literal += c;
        }
    }
    return literal + "\"";
}

bool fileInScript(std::string_view utf8Path, std::string& script) {
    if (utf8Path.empty()) return false;
    // Bytes of 0x80 and above are accepted, so non-ASCII paths pass.
    for (const char c : utf8Path)
        if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    script = "fileIn @\"" + std::string(utf8Path) + "\"";
    return true;
}
