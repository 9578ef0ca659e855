// The sources an answer was grounded in: a heading and one chip per citation, numbered in list
// order and wrapping onto more lines. A chip's tooltip is the path and the excerpt; pressing it
// shows the file in the file manager when it still exists.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

Column {
    id: root

    required property LumoMessageRowState rowState
    property var citations: []
    property color accent: VexaGlassTokens.accentViolet

    spacing: 6

    Text {
        objectName: "citationsHeading"
        text: root.rowState.citationsHeading
        color: VexaGlassTokens.textMuted
        font.pixelSize: 11  // 10.5 points, semibold
        font.weight: Font.DemiBold
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    VexaFlowLayout {
        id: flow
        width: root.width
        spacing: 6
        lineSpacing: 6

        Repeater {
            model: root.citations
            delegate: AbstractButton {
                id: chip
                required property var modelData
                required property int index
                readonly property string number: root.rowState.citationNumber(index)

                objectName: "citationChip" + index
                leftPadding: 8
                rightPadding: 8
                topPadding: 4
                bottomPadding: 4
                implicitWidth: Math.min(implicitContentWidth + leftPadding + rightPadding, flow.width)
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                focusPolicy: Qt.StrongFocus
                // Hover on, not the platform's default (off offscreen): the tooltip follows it.
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: number + " " + modelData.documentTitle + " " + modelData.lineOrPage
                Accessible.description: toolTipText
                readonly property string toolTipText:
                    root.rowState.citationToolTip(modelData.filePath, modelData.excerpt)
                onClicked: root.rowState.revealCitation(modelData.filePath)

                // The path and the excerpt come from outside: shown as plain text.
                VexaPlainToolTip {
                    objectName: "citationToolTip"
                    delay: 500
                    visible: chip.hovered
                    text: chip.toolTipText
                }

                contentItem: Row {
                    spacing: 5
                    Text {
                        id: numberText
                        text: chip.number
                        color: root.accent
                        font.pixelSize: 11  // 10.5 points, bold
                        font.bold: true
                        font.family: root.rowState.monospacedFamily
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "citationTitle"
                        // One line, shortened when the chip would not fit the bar.
                        width: Math.min(implicitWidth, Math.max(40, flow.width - numberText.implicitWidth
                                        - place.implicitWidth - arrow.implicitWidth - 16 - 15))
                        text: chip.modelData.documentTitle
                        color: VexaGlassTokens.textPrimary
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        id: place
                        text: chip.modelData.lineOrPage
                        color: VexaGlassTokens.textMuted
                        font.pixelSize: 10
                        font.family: root.rowState.monospacedFamily
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    VexaSymbol {
                        id: arrow
                        symbol: "arrow.up.right.square"
                        size: 10
                        color: VexaGlassTokens.textMuted
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: VexaGlassTokens.surface2
                    border.width: 1
                    border.color: chip.visualFocus ? VexaGlassTokens.borderStrong
                                                   : VexaGlassTokens.borderSubtle
                }
            }
        }
    }
}
