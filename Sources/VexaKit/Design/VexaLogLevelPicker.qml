// The log card's level filter: one segment per option, the chosen one raised. `selection` is the
// index of the chosen option, which is also its level's number.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

Rectangle {
    id: root

    property var titles: []
    property int selection: 0
    property color accent: VexaGlassTokens.accentViolet
    property string accessibleName
    signal chosen(int index)

    implicitWidth: 230
    implicitHeight: 26
    radius: 7
    color: VexaGlassTokens.surface1
    border.width: 1
    border.color: VexaGlassTokens.borderSubtle
    Accessible.role: Accessible.Grouping
    Accessible.name: accessibleName

    Row {
        anchors.fill: parent
        anchors.margins: 2
        Repeater {
            model: root.titles
            // A radio button without its indicator: checked exactly while chosen, so screen
            // readers hear the choice.
            delegate: RadioButton {
                id: segment
                required property string modelData
                required property int index
                objectName: "levelOption" + index
                width: (root.width - 4) / Math.max(1, root.titles.length)
                height: parent.height
                text: modelData
                checked: index === root.selection
                indicator: null
                padding: 0
                hoverEnabled: true
                Accessible.name: modelData
                onClicked: {
                    root.chosen(index)
                    // A click sets `checked` itself; the choice stays what decides it.
                    checked = Qt.binding(() => index === root.selection)
                }

                background: Rectangle {
                    radius: 5
                    color: segment.checked ? VexaGlassTokens.surface3
                                           : (segment.hovered ? VexaGlassTokens.surface2
                                                              : "transparent")
                    border.width: segment.checked ? 1 : 0
                    border.color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.6)
                }
                contentItem: Text {
                    text: segment.text
                    color: segment.checked ? VexaGlassTokens.textPrimary
                                           : VexaGlassTokens.textSecondary
                    font.pixelSize: 11
                    font.weight: segment.checked ? Font.DemiBold : Font.Medium
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
