// One configured tool server: its switch, name and command line, last status (with a tooltip
// telling how the server ended when a test failed because it did), Discover Tools and delete;
// once it has tools, the shared arguments JSON and a chip per tool that calls it, in a grid of a
// few rows that scrolls and makes its chips as they come into view.
// Names, statuses and tool descriptions come from outside and are shown as plain text.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root
    property var server
    property LumoMCPGatewayUIState uiState
    property color accent
    property Item workspace

    objectName: "serverRow_" + server.name
    implicitHeight: stack.implicitHeight + 22
    radius: 10
    color: VexaGlassTokens.surface1
    border.width: 1
    border.color: VexaGlassTokens.borderSubtle

    Column {
        id: stack
        x: 11
        y: 11
        width: parent.width - 22
        spacing: 9

        RowLayout {
            width: parent.width
            spacing: 10
            LumoMCPSwitch {
                objectName: "serverSwitch"
                isOn: root.server.isEnabled
                accent: root.accent
                Accessible.name: root.uiState.texts.serverSwitch + ": " + root.server.name
                onFlipped: root.uiState.toggleServer(root.server.serverID)
            }
            Column {
                spacing: 2
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Text {
                    objectName: "serverName"
                    width: parent.width
                    text: root.server.name
                    color: VexaGlassTokens.textPrimary
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "serverCommandLine"
                    width: parent.width
                    text: root.server.commandLine
                    color: VexaGlassTokens.textMuted
                    font.family: LumoGlassControls.monospacedFamily
                    font.pixelSize: 11
                    maximumLineCount: 1
                    elide: Text.ElideMiddle
                    textFormat: Text.PlainText
                }
            }
            LumoStatusPill {
                objectName: "serverStatusPill"
                Layout.leftMargin: 8
                // A long error wraps inside the pill rather than pushing the buttons out.
                Layout.maximumWidth: root.width * 0.4
                text: root.server.lastStatus
                color: root.workspace.toneColor(root.server.statusTone)
                isMonospaced: true
                Accessible.description: root.server.statusToolTip
                HoverHandler {
                    id: statusHover
                }
                // How a server that ended went: its exit status and the end of its standard error.
                // A long status makes a wide pill: the tooltip opens under the pointer, where it
                // entered the pill, not at the pill's centre.
                VexaPlainToolTip {
                    id: statusToolTip
                    objectName: "serverStatusToolTip"
                    delay: 500
                    visible: statusHover.hovered && root.server.statusToolTip !== ""
                    text: root.server.statusToolTip
                    property real pointerX: 0
                    onAboutToShow: pointerX = statusHover.point.position.x
                    // Kept inside the window: one that would pass its right edge is flipped
                    // to the pill's far end, away from the pointer.
                    x: Math.min(pointerX - 12,
                                parent.mapFromItem(null, parent.Window.width - 12 - width, 0).x)
                    y: parent.height + 4
                }
            }
            VexaGlassButton {
                id: discover
                objectName: "discoverToolsButton"
                enabled: root.server.canDiscover
                text: root.uiState.texts.discoverTools
                symbol: "bolt.fill"
                contentItem: Item {
                    implicitWidth: discoverLabel.implicitWidth
                    implicitHeight: discoverLabel.implicitHeight
                    Row {
                        id: discoverLabel
                        visible: !root.server.showsSpinner
                        spacing: 6
                        VexaSymbol {
                            symbol: discover.symbol
                            size: 15
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: discover.text
                            font: discover.font
                            color: VexaGlassTokens.textPrimary
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    LumoAccentSpinner {
                        objectName: "discoverSpinner"
                        accent: root.accent
                        visible: root.server.showsSpinner
                        running: visible
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        Accessible.name: root.uiState.texts.discovering
                    }
                }
                onClicked: root.uiState.discoverServer(root.server.serverID)
            }
            VexaGlassButton {
                objectName: "deleteServerButton"
                symbol: "trash"
                helpText: root.uiState.texts.deleteServer
                contentItem: VexaSymbol {
                    symbol: "trash"
                    size: 15
                    color: VexaGlassTokens.danger
                }
                onClicked: root.uiState.deleteServer(root.server.serverID)
            }
        }

        RowLayout {
            visible: root.server.toolCount > 0
            width: parent.width
            spacing: 8
            Text {
                text: root.uiState.texts.argsJSONLabel
                color: VexaGlassTokens.textMuted
                font.pixelSize: 11  // 10.5 points, semibold
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
            TextField {
                id: argsField
                objectName: "invokeArgsJSONField"
                Layout.fillWidth: true
                leftPadding: 8
                rightPadding: 8
                topPadding: 5
                bottomPadding: 5
                text: root.uiState.invokeArgsJSON
                onTextEdited: root.uiState.invokeArgsJSON = text
                placeholderText: root.uiState.texts.argsJSONPlaceholder
                placeholderTextColor: VexaGlassTokens.textMuted
                color: VexaGlassTokens.textPrimary
                selectionColor: VexaGlassTokens.accentViolet
                font.family: LumoGlassControls.monospacedFamily
                font.pixelSize: 11
                Accessible.name: root.uiState.texts.argsJSONLabel
                background: Rectangle {
                    radius: 6.5
                    color: Qt.rgba(0, 0, 0, 0.24)
                    border.width: 0.75
                    border.color: argsField.activeFocus ? VexaGlassTokens.borderStrong
                                                        : VexaGlassTokens.borderSubtle
                }
            }
        }

        // The widest chip as the chips are drawn: the cells are at least that wide, so no name is
        // cut short unless it is wider than the row itself.
        TextMetrics {
            id: longestName
            font.family: LumoGlassControls.monospacedFamily
            font.pixelSize: 11
            text: root.server.longestToolName
        }

        GridView {
            id: toolGrid
            objectName: "toolGrid"
            visible: root.server.toolCount > 0
            width: parent.width
            height: Math.min(contentHeight, 6 * cellHeight)
            // The chip's padding, symbol and spacing, and the gap to the next cell.
            readonly property real widestChip: Math.ceil(longestName.advanceWidth) + 17 + 16 + 6
            cellWidth: width / Math.max(1, Math.floor(width / Math.max(190, widestChip)))
            cellHeight: 30
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.server.toolRows
            ScrollBar.vertical: ScrollBar {
                Accessible.name: root.server.name
                policy: toolGrid.contentHeight > toolGrid.height ? ScrollBar.AlwaysOn
                                                                  : ScrollBar.AsNeeded
            }
            delegate: LumoMCPToolChip {
                required property var item
                tool: item
                accent: root.accent
                maximumWidth: toolGrid.cellWidth - 6
                onClicked: {
                    root.workspace.keepServersInPlace()
                    root.uiState.invokeTool(root.server.serverID, item.name)
                }
            }
        }
    }
}
