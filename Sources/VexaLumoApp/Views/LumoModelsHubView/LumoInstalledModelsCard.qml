// The installed models card: the runtime's name with whether it answered, then one row per
// model it listed, or a text that names the endpoint asked and how to get models.
import QtQuick
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaGlassCard {
    id: root
    required property LumoModelsHub hub
    property color accent: VexaGlassTokens.accentViolet

    ColumnLayout {
        width: root.width - 2 * root.padding
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            VexaSymbolHeadline {
                objectName: "installedHeader"
                symbol: "shippingbox.fill"
                text: root.hub.installedHeader
                symbolSize: 16
                pixelSize: 14
                Layout.fillWidth: true
            }
            LumoStatusPill {
                objectName: "connectionPill"
                text: root.hub.endpointReachable ? root.hub.texts.connected
                                                 : root.hub.texts.offline
                color: root.hub.endpointReachable ? VexaGlassTokens.success
                                                  : VexaGlassTokens.warning
                showDot: true
            }
        }

        Text {
            objectName: "installedEmptyText"
            visible: root.hub.installedModels.count === 0
            Layout.fillWidth: true
            text: root.hub.installedEmptyText
            color: VexaGlassTokens.textSecondary
            font.pixelSize: 12
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Column {
            objectName: "installedModelList"
            visible: root.hub.installedModels.count > 0
            Layout.fillWidth: true
            spacing: 7
            Repeater {
                model: root.hub.installedModels
                LumoInstalledModelRow {
                    required property var item
                    width: parent.width
                    entry: item
                    hub: root.hub
                    accent: root.accent
                }
            }
        }
    }
}
