// The virtual-memory header pill: whether the RAM app has pools, virtual disks or swap in use,
// in one tinted capsule. A tap runs `tapAction` when the host gives one, else brings the RAM app
// forward.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

AbstractButton {
    id: root

    property virtualMemorySummary summary
    property string language: "en"
    // A function of no arguments, or null.
    property var tapAction: null
    readonly property alias model: pill

    objectName: "virtualMemoryPill"
    text: pill.title
    hoverEnabled: true
    leftPadding: 9
    rightPadding: 9
    topPadding: 4
    bottomPadding: 4
    opacity: pressed ? 0.75 : 1
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: pill.tooltip
    onClicked: root.tapAction ? root.tapAction() : pill.openRAMApp()

    // Names the memory app's pools and disks: plain text.
    VexaPlainToolTip {
        objectName: "vmPillToolTip"
        visible: root.hovered
        text: pill.tooltip
    }

    VexaVirtualMemoryPillModel {
        id: pill
        summary: root.summary
        language: root.language
    }

    contentItem: Row {
        spacing: 5
        Rectangle {
            width: 6
            height: 6
            radius: 3
            color: pill.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        VexaSymbol {
            symbol: pill.symbol
            size: 10
            color: pill.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: root.text
            color: pill.tint
            font.family: "monospace"
            font.pixelSize: 11
            font.weight: Font.DemiBold
            maximumLineCount: 1
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: height / 2
        color: pill.fill
        border.width: 1
        border.color: pill.border
    }
}
