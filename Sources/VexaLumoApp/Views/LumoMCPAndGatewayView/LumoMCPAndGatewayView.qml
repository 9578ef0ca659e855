// The tools and gateway tab: one scrolling column of the loopback gateway card, the built-in
// suite tools card and the external tool servers card, always in that order. Its state object
// is made with the workspace, so leaving the tab and coming back starts the forms over and
// refills the port field from the settings.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

Item {
    id: root
    objectName: "LumoMCPAndGatewayView"

    property color accent: VexaProductPalette.accentColor("deepViolet")

    // A tone name of the state object as a colour.
    function toneColor(tone) {
        switch (tone) {
        case "success": return VexaGlassTokens.success
        case "danger": return VexaGlassTokens.danger
        case "textSecondary": return VexaGlassTokens.textSecondary
        case "accent": return root.accent
        default: return VexaGlassTokens.textMuted
        }
    }

    LumoMCPGatewayUIState {
        id: uiState
        gateway: LumoStudio.gateway
        tools: LumoStudio.tools
        settings: LumoStudio.settings
    }

    ScrollView {
        id: scroller
        objectName: "mcpWorkspaceScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        Column {
            id: column
            x: 18
            y: 18
            width: scroller.availableWidth - 36
            spacing: 16
            bottomPadding: 18

            LumoLoopbackGatewayCard {
                objectName: "loopbackGatewayCard"
                width: column.width
                uiState: uiState
                accent: root.accent
                workspace: root
            }
            LumoBuiltInSuiteToolsCard {
                objectName: "builtInSuiteToolsCard"
                width: column.width
                uiState: uiState
                accent: root.accent
            }
            LumoExternalMCPServersCard {
                objectName: "externalMCPServersCard"
                width: column.width
                uiState: uiState
                accent: root.accent
                workspace: root
            }
        }
    }
}
