// A small reader of MAXScript text for the suites that check generated scripts: it finds every string
// literal (plain "..." with its escapes, and verbatim @"..." taken as written), skips comments, checks that
// brackets balance and strings end, and records on which line each literal stands. It knows no grammar
// beyond that, which is what a generated script most often gets wrong.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct MaxscriptLiteral {
    std::string value; // decoded
    int line;          // 1-based line the literal starts on
    bool verbatim;
    std::string callee; // the word right before the literal on the same line ("fileIn", "ps.append"), or ""
};

struct MaxscriptReading {
    bool ok = true;
    std::string error; // the first fault, with its line
    std::vector<MaxscriptLiteral> literals;
};

inline MaxscriptReading readMaxscript(std::string_view text) {
    MaxscriptReading reading;
    std::string brackets;
    int line = 1;
    std::string lastWord; // the word before the current position on this line
    auto fail = [&](const std::string& what) {
        if (reading.ok) reading.error = "line " + std::to_string(line) + ": " + what;
        reading.ok = false;
    };
    auto isWordChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '.';
    };
    std::size_t i = 0;
    while (i < text.size() && reading.ok) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            lastWord.clear();
            ++i;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            if (end == std::string_view::npos) {
                fail("comment does not end");
                break;
            }
            for (std::size_t k = i; k < end; ++k)
                line += text[k] == '\n' ? 1 : 0;
            i = end + 2;
        } else if (c == '"' || (c == '@' && i + 1 < text.size() && text[i + 1] == '"')) {
            MaxscriptLiteral literal{std::string(), line, c == '@', lastWord};
            i += literal.verbatim ? 2 : 1;
            bool closed = false;
            while (i < text.size()) {
                const char d = text[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d == '\n') ++line;
                if (d == '\\' && !literal.verbatim) {
                    if (i + 1 >= text.size()) break;
                    const char e = text[i + 1];
                    switch (e) {
                    case 'n':
                        literal.value += '\n';
                        break;
                    case 'r':
                        literal.value += '\r';
                        break;
                    case 't':
                        literal.value += '\t';
                        break;
                    case '"':
                    case '\\':
                    case '%':
                        literal.value += e;
                        break;
                    default:
                        fail(std::string("unknown escape \\") + e);
                    }
                    i += 2;
                    continue;
                }
                literal.value += d;
                ++i;
            }
            if (!closed) fail("string does not end");
            reading.literals.push_back(literal);
            lastWord.clear();
        } else if (c == '(' || c == '[' || c == '{') {
            brackets += c;
            lastWord.clear();
            ++i;
        } else if (c == ')' || c == ']' || c == '}') {
            const char open = c == ')' ? '(' : c == ']' ? '[' : '{';
            if (brackets.empty() || brackets.back() != open)
                fail(std::string("unbalanced ") + c);
            else
                brackets.pop_back();
            lastWord.clear();
            ++i;
        } else if (isWordChar(c)) {
            std::string word;
            while (i < text.size() && isWordChar(text[i]))
                word += text[i++];
            lastWord = word;
        } else {
            if (c != ' ' && c != '\t' && c != '\r') lastWord.clear();
            ++i;
        }
    }
    if (reading.ok && !brackets.empty()) fail("brackets left open: " + brackets);
    return reading;
}

// The literals handed straight to `callee` on its own line (`fileIn @"..."`, `ps.append @"..."`).
inline std::vector<std::string> maxscriptArguments(const MaxscriptReading& reading, std::string_view callee) {
    std::vector<std::string> values;
    for (const MaxscriptLiteral& literal : reading.literals)
        if (literal.callee == callee) values.push_back(literal.value);
    return values;
}
