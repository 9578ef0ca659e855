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

    // A tool called from a server's row shows its result in the built-in tools card above the
    // rows. Until the user turns to that card, the servers card keeps its place on screen
    // whatever the result does to the height above it, so the row stays under the pointer.
    property bool keepsServers: false
    property real serversTop: 0
    property real seenContentHeight: 0
    function keepServersInPlace() {
        keepsServers = true
        noteServers()
    }
    function noteServers() {
        serversTop = servers.y - scroller.contentItem.contentY
        seenContentHeight = scroller.contentItem.contentHeight
    }
    property bool placing: false
    // Where the column's height allows it; placed again as the height follows.
    function placeServers() {
        const flick = scroller.contentItem
        placing = true
        flick.contentY = Math.max(0, Math.min(servers.y - serversTop,
                                              flick.contentHeight - flick.height))
        placing = false
    }
    Connections {
        target: scroller.contentItem
        // The view itself moves the content back within bounds while the column's height
        // changes; only a move at a settled height is the user's.
        function onContentYChanged() {
            if (root.placing)
                return
            if (!root.keepsServers || scroller.contentItem.contentHeight === root.seenContentHeight)
                root.noteServers()
        }
        function onContentHeightChanged() {
            if (root.keepsServers)
                root.placeServers()
            root.seenContentHeight = scroller.contentItem.contentHeight
        }
    }
    Connections {
        target: servers
        function onYChanged() {
            if (root.keepsServers)
                root.placeServers()
            else
                root.noteServers()
        }
    }

    ScrollView {
        id: scroller
        objectName: "mcpWorkspaceScroll"
        anchors.fill: parent
        // The column is as wide as the view: there is nothing to scroll sideways.
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        Binding {
            target: scroller.ScrollBar.vertical.Accessible
            property: "name"
            value: LumoGlassControls.workspaceName(LumoStudio.McpAndGateway,
                                                   LumoStudio.settings.language)
        }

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
                onUsed: root.keepsServers = false
            }
            LumoExternalMCPServersCard {
                id: servers
                objectName: "externalMCPServersCard"
                width: column.width
                uiState: uiState
                accent: root.accent
                workspace: root
            }
        }
    }
}
