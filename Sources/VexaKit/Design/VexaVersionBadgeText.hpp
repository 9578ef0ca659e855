// The text of the version badge: the tag, or the tag with the build number in brackets.
#pragma once

#include <string>

#include "VexaKit/Utilities/VexaAppVersion.hpp"

std::string vexaVersionBadgeText(const VexaAppVersion& version, bool showBuild);
