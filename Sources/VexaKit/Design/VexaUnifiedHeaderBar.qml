// A window's header row: keeps its leading side clear of the title-bar buttons, is at least the
// standard header height, and its empty background moves the window (a double click maximises or
// restores it). The row's own controls sit above the background and keep their clicks.
import QtQuick
import VexaKit

Item {
    id: root

    property real minHeight: VexaTitlebarMetrics.standardHeight
    property real trailingPadding: 16
    property real verticalPadding: 8
    property color backgroundColor: "transparent"
    default property alias content: contentArea.data

    z: 1
    implicitWidth: VexaTitlebarMetrics.leadingClearance + contentArea.childrenRect.width
                   + trailingPadding
    implicitHeight: Math.max(minHeight, contentArea.childrenRect.height + 2 * verticalPadding)

    Rectangle {
        anchors.fill: parent
        color: root.backgroundColor
    }

    VexaWindowDragArea {
        anchors.fill: parent
    }

    Item {
        id: contentArea
        objectName: "headerContent"
        anchors.fill: parent
        anchors.leftMargin: VexaTitlebarMetrics.leadingClearance
        anchors.rightMargin: root.trailingPadding
        anchors.topMargin: root.verticalPadding
        anchors.bottomMargin: root.verticalPadding
    }
}
