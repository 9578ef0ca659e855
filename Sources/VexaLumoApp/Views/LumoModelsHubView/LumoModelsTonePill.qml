// A status pill coloured by a tone name of the hub ("success", "warning", "danger", "accent").
import QtQuick
import VexaKit
import VexaLumo

LumoStatusPill {
    id: root
    property string tone: "success"
    property color accent: VexaGlassTokens.accentViolet

    color: tone === "danger" ? VexaGlassTokens.danger
         : tone === "warning" ? VexaGlassTokens.warning
         : tone === "accent" ? accent
         : tone === "muted" ? VexaGlassTokens.textMuted
         : VexaGlassTokens.success
}
