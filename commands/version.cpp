/*
 * Hands out the DORVANE_VERSION macro as a string view.
 */
#include "commands/version.h"

namespace dorvane {

std::string_view ProgramVersion() { return DORVANE_VERSION; }

}  // namespace dorvane
