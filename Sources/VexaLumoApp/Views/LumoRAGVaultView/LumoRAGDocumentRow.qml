// One document of the list: a click on its main part opens its chunks in the inspector; the
// square button selects the file in the file manager.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    required property var row
    required property LumoRAGVaultWorkspace workspace
    property color accent: VexaGlassTokens.accentViolet
    readonly property bool hovered: hover.hovered

    signal inspect()

    implicitHeight: layout.implicitHeight + 14

    HoverHandler {
        id: hover
    }

    Rectangle {
        anchors.fill: parent
        radius: 9
        color: root.hovered ? VexaGlassTokens.surface2 : VexaGlassTokens.surface1
        border.width: 1
        border.color: root.hovered ? LumoGlassControls.tinted(root.accent, 0.45)
                                   : VexaGlassTokens.borderSubtle
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 7
        anchors.bottomMargin: 7
        spacing: 10

        AbstractButton {
            objectName: "documentInspect"
            Layout.fillWidth: true
            implicitHeight: inspectRow.implicitHeight
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: root.row.fileName
            Accessible.description: root.workspace.texts.inspectHelp
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: root.workspace.texts.inspectHelp
            onClicked: root.inspect()
            contentItem: RowLayout {
                id: inspectRow
                spacing: 10
                VexaSymbol {
                    Layout.preferredWidth: 20
                    horizontalAlignment: Text.AlignHCenter
                    symbol: root.row.symbol
                    size: 14
                    color: root.accent
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "documentName"
                        Layout.fillWidth: true
                        text: root.row.fileName
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: VexaGlassTokens.textPrimary
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                    Text {
                        Layout.fillWidth: true
                        text: root.row.path
                        font.pixelSize: 11
                        font.family: LumoGlassControls.monospacedFamily
                        color: VexaGlassTokens.textMuted
                        maximumLineCount: 1
                        elide: Text.ElideMiddle
                        textFormat: Text.PlainText
                    }
                }
                Text {
                    text: root.row.checksumText
                    font.pixelSize: 10
                    font.family: LumoGlassControls.monospacedFamily
                    color: VexaGlassTokens.textMuted
                    textFormat: Text.PlainText
                }
                LumoStatusPill {
                    text: root.row.chunkCountText
                    color: root.accent
                    isMonospaced: true
                }
                Text {
                    text: root.row.sizeText
                    font.pixelSize: 11
                    font.family: LumoGlassControls.monospacedFamily
                    color: VexaGlassTokens.textSecondary
                    textFormat: Text.PlainText
                }
                VexaSymbol {
                    symbol: "text.magnifyingglass"
                    size: 12
                    font.weight: Font.DemiBold
                    color: root.hovered ? root.accent : VexaGlassTokens.textMuted
                }
            }
        }

        AbstractButton {
            id: reveal
            objectName: "documentReveal"
            implicitWidth: revealSymbol.implicitWidth + 10
            implicitHeight: revealSymbol.implicitHeight + 10
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: root.workspace.texts.showInFileManager
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: root.workspace.texts.showInFileManager
            onClicked: root.workspace.reveal(root.row.path)
            background: Rectangle {
                radius: 6
                color: VexaGlassTokens.surface2
            }
            contentItem: VexaSymbol {
                id: revealSymbol
                symbol: "arrow.up.right.square"
                size: 12
                color: VexaGlassTokens.textSecondary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
