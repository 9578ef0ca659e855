// The filled primary button: dark semibold label on a bright plate that shrinks a little while
// pressed.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

Button {
    id: root

    leftPadding: 14
    rightPadding: 14
    topPadding: 7
    bottomPadding: 7
    font.pixelSize: 13
    font.weight: Font.DemiBold
    scale: pressed ? 0.98 : 1
    opacity: enabled ? 1 : 0.45

    Behavior on scale {
        NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
    }

    contentItem: Text {
        text: root.text
        font: root.font
        color: VexaGlassTokens.primaryLabel
        maximumLineCount: 1
        elide: Text.ElideRight
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 9
        color: root.pressed ? VexaGlassTokens.primaryFillPressed : VexaGlassTokens.primaryFill
    }
}
