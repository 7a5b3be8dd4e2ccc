// base: text from the user as a message quotes it, with its control bytes escaped.
#pragma once

#include <string>

// Text from the user (a name, a path, an option's value) as a message on standard
// error quotes it: every control byte (below 0x20, and 0x7F) as \xHH in capitals, so
// that no input can move a terminal's cursor, clear it or ring its bell. The other
// bytes are kept as they are.
std::string EscapeForMessage(const std::string& strText);
