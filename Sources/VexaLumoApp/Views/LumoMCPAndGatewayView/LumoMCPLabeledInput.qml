// A small label over a one-line field. The field shows `text` and reports each edit through
// `edited`; Return submits nothing.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

ColumnLayout {
    id: root
    property string label
    property string placeholder
    property string text
    property bool isMonospaced: false
    signal edited(string value)

    spacing: 4

    Text {
        text: root.label
        color: VexaGlassTokens.textMuted
        font.pixelSize: 11  // 10.5 points, semibold
        font.weight: Font.DemiBold
        textFormat: Text.PlainText
        Layout.fillWidth: true
        elide: Text.ElideRight
    }
    TextField {
        id: field
        Layout.fillWidth: true
        leftPadding: 9
        rightPadding: 9
        topPadding: 7
        bottomPadding: 7
        text: root.text
        onTextEdited: root.edited(text)
        placeholderText: root.placeholder
        placeholderTextColor: VexaGlassTokens.textMuted
        color: VexaGlassTokens.textPrimary
        selectionColor: VexaGlassTokens.accentViolet
        font.pixelSize: 12
        font.family: root.isMonospaced ? LumoGlassControls.monospacedFamily
                                       : Qt.application.font.family
        Accessible.name: root.label
        background: Rectangle {
            radius: 8
            color: Qt.rgba(0, 0, 0, 0.26)
            border.width: 1
            border.color: field.activeFocus ? VexaGlassTokens.borderStrong
                                            : VexaGlassTokens.borderSubtle
        }
    }
}
