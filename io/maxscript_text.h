// Text that enters a generated MAXScript: every outside string is quoted so that nothing in it can end the
// literal, open a new line of code or feed a placeholder of `format`.
#pragma once

#include <string>
#include <string_view>

// A double-quoted MAXScript string literal holding `text` as it is: quote, backslash and percent sign are
// escaped (\" \\ \%, the last so that `format` prints it instead of reading a placeholder), line breaks
// and tabs become \n \r \t, and other control characters are left out.
std::string maxscriptStringLiteral(std::string_view utf8);

// The script that runs a script file: `fileIn @"<path>"`, a verbatim literal (backslashes stay as they
// are). False when the path holds a double quote or a control character, which no verbatim literal can
// carry; `script` is then left as it was.
bool fileInScript(std::string_view utf8Path, std::string& script);
