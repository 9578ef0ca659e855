// The offload progress banner: the RAM app's offload run as its step, share done, bytes moved
// and detail, tinted by state and pressure, with the four phase pills unless compact. Cancel
// (while running) and close (afterwards) only call `cancelAction` and `dismissAction`, shown
// only when the host gives them.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit

Rectangle {
    id: root

    property offloadProgress progress
    property string language: "en"
    property bool compact: false
    // Functions of no arguments, or null.
    property var cancelAction: null
    property var dismissAction: null
    readonly property alias model: banner

    objectName: "offloadProgressBanner"
    implicitWidth: 520
    implicitHeight: column.implicitHeight + 2 * column.y
    radius: compact ? 10 : 11
    color: banner.cardFill
    border.width: 1
    border.color: banner.cardBorder

    VexaOffloadProgressBannerModel {
        id: banner
        progress: root.progress
        language: root.language
        compact: root.compact
        hasCancel: root.cancelAction !== null
        hasDismiss: root.dismissAction !== null
    }

    ColumnLayout {
        id: column
        x: root.compact ? 10 : 14
        y: root.compact ? 8 : 10
        width: root.width - 2 * x
        spacing: root.compact ? 6 : 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            VexaMiniSpinner {
                visible: banner.showsActivity
                size: root.compact ? 12 : 14
            }
            VexaSymbol {
                visible: !banner.showsActivity
                symbol: "checkmark.seal.fill"
                size: root.compact ? 12 : 14
                color: VexaGlassTokens.success
            }
            Label {
                objectName: "offloadBadge"
                text: banner.badge
                color: banner.accent
                font.family: "monospace"
                font.pixelSize: root.compact ? 9 : 10
                font.weight: Font.Bold
                leftPadding: 6
                rightPadding: 6
                topPadding: 2
                bottomPadding: 2
                textFormat: Text.PlainText
                background: Rectangle {
                    radius: height / 2
                    color: banner.badgeFill
                }
            }
            Label {
                objectName: "offloadPhaseTitle"
                Layout.fillWidth: true
                Layout.minimumWidth: 40
                text: banner.phaseTitle
                color: VexaGlassTokens.textPrimary
                font.pixelSize: root.compact ? 11 : 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Label {
                objectName: "offloadBytes"
                visible: banner.byteFigures !== ""
                text: banner.byteFigures
                color: VexaGlassTokens.textSecondary
                font.family: "monospace"
                font.pixelSize: root.compact ? 10 : 11
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
            Label {
                objectName: "offloadPercent"
                text: banner.percentText
                color: banner.accent
                font.family: "monospace"
                font.pixelSize: root.compact ? 11 : 12
                font.weight: Font.Bold
                textFormat: Text.PlainText
            }
            VexaGlassButton {
                objectName: "offloadCancel"
                visible: banner.button === "cancel"
                text: banner.cancelTitle
                font.pixelSize: root.compact ? 10 : 11
                font.weight: Font.DemiBold
                topPadding: 3
                bottomPadding: 3
                leftPadding: 8
                rightPadding: 8
                onClicked: root.cancelAction()
            }
            AbstractButton {
                objectName: "offloadClose"
                visible: banner.button === "close"
                text: banner.closeTitle
                padding: 2
                Accessible.role: Accessible.Button
                Accessible.name: text
                ToolTip.visible: hovered
                ToolTip.text: text
                ToolTip.delay: 600
                hoverEnabled: true
                opacity: pressed ? 0.7 : 1
                onClicked: root.dismissAction()
                contentItem: VexaSymbol {
                    symbol: "xmark"
                    size: 9.5
                    font.weight: Font.Bold
                    color: VexaGlassTokens.textMuted
                }
                background: null
            }
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: root.compact ? 5 : 7
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: banner.track
            }
            Rectangle {
                objectName: "offloadFill"
                height: parent.height
                width: banner.fillWidth(banner.fraction, parent.width)
                visible: width > 0
                radius: height / 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: banner.barStart }
                    GradientStop { position: 1; color: banner.accent }
                }
            }
        }

        Label {
            objectName: "offloadDetail"
            Layout.fillWidth: true
            visible: banner.detail !== ""
            text: banner.detail
            color: VexaGlassTokens.textSecondary
            font.family: "monospace"
            font.pixelSize: root.compact ? 10 : 11
            wrapMode: Text.Wrap
            maximumLineCount: root.compact ? 2 : 1
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }

        Grid {
            id: pills
            visible: banner.pills.length > 0
            Layout.fillWidth: true
            spacing: 6
            // Adaptive columns at least 135 points wide.
            columns: Math.max(1, Math.floor((width + spacing) / (135 + spacing)))
            readonly property real cellWidth: (width - (columns - 1) * spacing) / columns
            Repeater {
                model: banner.pills
                delegate: Control {
                    required property var modelData
                    required property int index
                    objectName: "offloadPill-" + (index + 1)
                    width: pills.cellWidth
                    leftPadding: 7
                    rightPadding: 7
                    topPadding: 3
                    bottomPadding: 3
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.title
                    contentItem: Row {
                        spacing: 4
                        VexaSymbol {
                            symbol: modelData.symbol
                            size: 9.5
                            color: modelData.tint
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            width: parent.width - 14
                            text: modelData.title
                            color: modelData.tint
                            font.pixelSize: 10
                            font.weight: modelData.semibold ? Font.DemiBold : Font.Normal
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: modelData.fill
                    }
                }
            }
        }
    }
}
