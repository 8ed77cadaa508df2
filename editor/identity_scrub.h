// Reports meant to be sent carry neither the user's home folder nor the user's name: both name the account,
// and often the person.
#pragma once

#include <string>

// `text` with every occurrence of the home folder (HOME, and USERPROFILE where it is set) written as "~",
// then every other occurrence of the user's name (USERNAME, USER, LOGNAME and the last folder of each home
// folder) as "<user>"; both in any letter case and with either slash. The home folder matches only whole
// folder names
// ("/home/al" leaves "/home/alice" alone), a name only whole words ("al" leaves "alice" and "also" alone);
// a name or folder shorter than three characters is left, as scrubbing it would mangle every path.
std::string scrubUserIdentity(std::string text);
