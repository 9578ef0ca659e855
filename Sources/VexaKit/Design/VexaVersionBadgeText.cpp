/*
 * Picks which of the version's two display strings the badge shows.
 */
#include "VexaKit/Design/VexaVersionBadgeText.hpp"

std::string vexaVersionBadgeText(const VexaAppVersion& version, bool showBuild) {
    return showBuild ? version.detailedDisplay() : version.tag();
}
