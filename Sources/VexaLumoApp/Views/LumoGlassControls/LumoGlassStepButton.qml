// One of the stepper row's two buttons: a bold symbol on a small plate, dimmed and without a
// plate while disabled.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

AbstractButton {
    id: root

    property string symbol
    property string accessibleName

    implicitWidth: 26
    implicitHeight: 22
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName

    contentItem: VexaSymbol {
        symbol: root.symbol
        size: 12  // 10.5-point bold glyph; the icon font draws smaller than text at equal size
        font.weight: Font.Bold
        color: root.enabled ? VexaGlassTokens.textPrimary
                            : LumoGlassControls.tinted(VexaGlassTokens.textMuted,
                                                       LumoGlassControls.disabledSymbolOpacity)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 6
        visible: root.enabled || root.visualFocus
        color: root.enabled ? VexaGlassTokens.surface2 : "transparent"
        border.width: root.visualFocus ? 1 : 0
        border.color: VexaGlassTokens.borderStrong
    }
}
