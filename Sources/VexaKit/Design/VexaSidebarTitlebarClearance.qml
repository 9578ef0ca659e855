// A sidebar column whose content starts below the title-bar buttons, plus `extraTop`.
import QtQuick
import VexaKit

Item {
    id: root

    property real extraTop: 0
    default property alias content: contentArea.data

    implicitWidth: contentArea.childrenRect.width
    implicitHeight: contentArea.y + contentArea.childrenRect.height

    Item {
        id: contentArea
        objectName: "sidebarContent"
        anchors.fill: parent
        anchors.topMargin: root.extraTop + VexaTitlebarMetrics.sidebarTopClearance
    }
}
