#include <QCoreApplication>
#include <QGuiApplication>
#include <cerrno>

#include "VexaKit/Design/Emblems/VexaAppIdentity.hpp"

namespace {

std::optional<std::string> nonEmpty(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text.toStdString();
}

}  // namespace

// The desktop entry id stands in for the bundle identifier: both name the installed app.
VexaRunningAppNames VexaRunningAppNames::main() {
    VexaRunningAppNames names;
    names.processName = program_invocation_short_name;
    if (QCoreApplication::instance() == nullptr) return names;
    names.bundleIdentifier = nonEmpty(QGuiApplication::desktopFileName());
    names.displayName = nonEmpty(QGuiApplication::applicationDisplayName());
    names.bundleName = nonEmpty(QCoreApplication::applicationName());
    return names;
}
