// The label over one of the feedback form's inputs.
import QtQuick
import VexaKit

Text {
    color: VexaGlassTokens.textSecondary
    font.pixelSize: 11
    font.weight: Font.DemiBold
    textFormat: Text.PlainText
    Accessible.ignored: true
}
