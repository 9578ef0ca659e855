// The colour roles a view gives a text, dot or pill. QML maps each role's name to a design
// token; a view uses the roles it needs.
#pragma once

#include <string_view>

enum class VexaTone {
    success,
    warning,
    danger,
    accent,
    muted,
    secondary,
    textSecondary,
    textMuted
};

// The role's name, as QML looks it up.
constexpr std::string_view toneName(VexaTone tone) {
    switch (tone) {
        case VexaTone::success:
            return "success";
        case VexaTone::warning:
            return "warning";
        case VexaTone::danger:
            return "danger";
        case VexaTone::accent:
            return "accent";
        case VexaTone::muted:
            return "muted";
        case VexaTone::secondary:
            return "secondary";
        case VexaTone::textSecondary:
            return "textSecondary";
        case VexaTone::textMuted:
            break;
    }
    return "textMuted";
}
