// A one-line filter field: magnifying glass, the text (the caller's `text`) and, while there is
// text, a clear button. The border and the glass take the accent while the field has focus;
// Return does nothing.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

FocusScope {
    id: root

    property string placeholder
    property string text
    property bool compact: false
    property color accent: VexaGlassTokens.accentViolet
    // For the clear button's accessible name.
    property string language: "en"
    readonly property bool isFocused: field.activeFocus

    implicitWidth: 220
    implicitHeight: layout.implicitHeight + 2 * (compact ? 5 : 6.5)

    Rectangle {
        anchors.fill: parent
        radius: 8.5
        color: LumoGlassControls.wellFill
        border.width: 1
        border.color: root.isFocused
                      ? LumoGlassControls.tinted(root.accent, LumoGlassControls.focusBorderOpacity)
                      : VexaGlassTokens.borderSubtle
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: root.compact ? 8 : 9
        anchors.rightMargin: anchors.leftMargin
        spacing: 6

        VexaSymbol {
            symbol: "magnifyingglass"
            size: root.compact ? 12 : 13
            color: root.isFocused ? root.accent : VexaGlassTokens.textMuted
        }
        TextField {
            id: field
            objectName: "searchFieldText"
            Layout.fillWidth: true
            focus: true
            text: root.text
            placeholderText: root.placeholder
            padding: 0
            background: null
            color: VexaGlassTokens.textPrimary
            placeholderTextColor: VexaGlassTokens.textMuted
            selectionColor: LumoGlassControls.tinted(root.accent, LumoGlassControls.pillFillOpacity)
            font.pixelSize: 12
            Accessible.name: root.placeholder
            onTextEdited: root.text = text
        }
        AbstractButton {
            objectName: "searchFieldClear"
            visible: root.text !== ""
            focusPolicy: Qt.TabFocus
            implicitWidth: clearSymbol.implicitWidth
            implicitHeight: clearSymbol.implicitHeight
            Accessible.role: Accessible.Button
            Accessible.name: LumoGlassControls.text("Clear", "Temizle", root.language)
            onClicked: root.text = ""
            contentItem: VexaSymbol {
                id: clearSymbol
                symbol: "xmark.circle.fill"
                size: 13
                color: VexaGlassTokens.textMuted
            }
        }
    }
}
