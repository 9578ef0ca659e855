// A switch in the glass style, with an optional text after it. It shows `isOn` and asks
// `flipped`; the owner's value moves it, not the click.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

Switch {
    id: toggle
    property bool isOn: false
    property color accent: VexaGlassTokens.accentViolet
    signal flipped(bool on)

    checked: isOn
    padding: 0
    // The indicator counts too: without a text the switch would lay out as wide as nothing.
    implicitWidth: Math.max(implicitIndicatorWidth, implicitContentWidth) + leftPadding +
                   rightPadding
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight) + topPadding +
                    bottomPadding
    spacing: 8
    font.pixelSize: 12
    onToggled: {
        const wanted = checked
        checked = Qt.binding(() => toggle.isOn)
        toggle.flipped(wanted)
    }
    indicator: Rectangle {
        implicitWidth: 34
        implicitHeight: 20
        x: toggle.leftPadding
        y: toggle.height / 2 - height / 2
        radius: 10
        color: toggle.checked ? toggle.accent : VexaGlassTokens.surface3
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle
        Rectangle {
            x: toggle.checked ? parent.width - width - 2 : 2
            y: 2
            width: 16
            height: 16
            radius: 8
            color: VexaGlassTokens.textPrimary
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    contentItem: Text {
        leftPadding: toggle.text !== "" ? toggle.indicator.width + toggle.spacing : 0
        text: toggle.text
        visible: toggle.text !== ""
        font: toggle.font
        color: VexaGlassTokens.textPrimary
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
