// The one-line warning under the chat's control strip while the selected provider does not
// answer: the provider and the address tried (never its credentials or query), Retry and a way
// to the Models workspace. It is there only while unreachable; the workspace draws the hairline
// under it.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    readonly property string language: LumoStudio.settings.language
    readonly property string message: LumoChatSide.offlineBannerMessage(
        LumoStudio.settings.selectedProvider,
        LumoStudio.settings.endpoint(LumoStudio.settings.selectedProvider), root.language)

    function text(en, tr) { return LumoGlassControls.text(en, tr, root.language) }

    objectName: "offlineEndpointBanner"
    visible: !LumoStudio.models.endpointReachable
    implicitWidth: 700
    implicitHeight: visible ? row.implicitHeight + 14 : 0

    Rectangle {
        anchors.fill: parent
        color: LumoGlassControls.tinted(VexaGlassTokens.warning, 0.08)
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 7
        spacing: 10

        LumoStatusPill {
            objectName: "offlinePill"
            text: root.text("Offline", "Çevrimdışı")
            color: VexaGlassTokens.warning
            showDot: true
        }
        Text {
            objectName: "offlineMessage"
            text: root.message
            font.pixelSize: 12
            color: VexaGlassTokens.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.rightMargin: -4  // the flexible space keeps at least 6 of the 10
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        VexaGlassButton {
            id: retryButton
            objectName: "offlineRetryButton"
            text: root.text("Retry", "Dene")
            Accessible.name: text
            leftPadding: 9
            rightPadding: 9
            topPadding: 4
            bottomPadding: 4
            onClicked: LumoStudio.models.refreshLocalModels(false)
            contentItem: Row {
                spacing: 4
                VexaSymbol {
                    symbol: "arrow.clockwise"
                    size: 10
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: retryButton.text
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: VexaGlassTokens.textPrimary
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        AbstractButton {
            id: modelsButton
            objectName: "offlineModelsButton"
            text: root.text("Models", "Modeller")
            leftPadding: 9
            rightPadding: 9
            topPadding: 4.5
            bottomPadding: 4.5
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: LumoStudio.selectedTab = LumoStudio.ModelsAndMemory
            background: Rectangle {
                radius: height / 2
                color: LumoGlassControls.tinted(VexaGlassTokens.warning, 0.16)
                border.width: 1
                border.color: LumoGlassControls.tinted(VexaGlassTokens.warning, 0.45)
            }
            contentItem: Row {
                spacing: 4
                VexaSymbol {
                    symbol: "cpu.fill"
                    size: 10
                    font.weight: Font.DemiBold
                    color: VexaGlassTokens.warning
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: modelsButton.text
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: VexaGlassTokens.warning
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
