// A one-point hairline between the chat workspace's bands.
import QtQuick
import VexaKit

Rectangle {
    implicitHeight: 1
    color: VexaGlassTokens.borderSubtle
    Accessible.ignored: true
}
