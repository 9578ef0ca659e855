// One runtime log entry: time of day, level, category and the message, which can be selected.
import QtQuick
import QtQuick.Layouts
import VexaKit

Rectangle {
    id: root

    required property string time
    required property string level
    required property color levelColor
    required property string category
    required property string message
    property color accent: VexaGlassTokens.accentViolet

    implicitHeight: columns.implicitHeight + 6
    radius: 6
    color: Qt.rgba(VexaGlassTokens.surface1.r, VexaGlassTokens.surface1.g,
                   VexaGlassTokens.surface1.b, VexaGlassTokens.surface1.a * 0.65)
    Accessible.role: Accessible.ListItem
    Accessible.name: time + " " + level + " " + category + " " + message

    RowLayout {
        id: columns
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        anchors.topMargin: 3
        spacing: 8

        Text {
            objectName: "logTime"
            text: root.time
            Layout.preferredWidth: 66
            Layout.alignment: Qt.AlignTop
            color: VexaGlassTokens.textMuted
            font.pixelSize: 10
            font.family: "DejaVu Sans Mono"
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
        Text {
            objectName: "logLevel"
            text: root.level
            Layout.preferredWidth: 42
            Layout.alignment: Qt.AlignTop
            color: root.levelColor
            font.pixelSize: 10
            font.bold: true
            font.family: "DejaVu Sans Mono"
            textFormat: Text.PlainText
        }
        Text {
            objectName: "logCategory"
            text: root.category
            Layout.preferredWidth: 82
            Layout.alignment: Qt.AlignTop
            color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.9)
            font.pixelSize: 10
            font.family: "DejaVu Sans Mono"
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
        TextEdit {
            objectName: "logMessage"
            text: root.message
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: VexaGlassTokens.textPrimary
            selectionColor: root.accent
            font.pixelSize: 11
            textFormat: TextEdit.PlainText
            Accessible.ignored: true
        }
    }
}
