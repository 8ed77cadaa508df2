// Reports meant to be sent carry no user's home folder: it names the account, and often the person.
#pragma once

#include <string>

// `text` with every occurrence of the home folder (HOME, and USERPROFILE where it is set) written as "~",
// in either slash style; only whole folder names match, so "/home/al" leaves "/home/alice" alone.
std::string scrubHomeFolder(std::string text);
