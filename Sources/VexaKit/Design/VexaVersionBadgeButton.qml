// An app header's way into its version and logs: the version badge as a button that opens the
// version-and-logs view in a sheet over the window, optionally followed by the compact feedback
// button. Each showing builds the view anew; its close button or Escape closes the sheet.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import VexaKit

Row {
    id: root

    property string appName
    // Null: the process's shared logger for the app name.
    property VexaAppLoggerObject logger
    property string palette: VexaProductPalette.studio
    // A language code; empty follows the app's language.
    property string language
    property bool showBuild: false
    property bool showFeedbackButton: false
    // Whether the sheet shows.
    property bool isPresented: false

    // A feedback button, this row's or the sheet's, could not open a browser: the text to show,
    // with the address.
    signal feedbackOpenFailed(string message)

    spacing: 5

    AbstractButton {
        id: badgeButton
        objectName: "versionBadgeButton"
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: badge.implicitWidth
        implicitHeight: badge.implicitHeight
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: VexaVersion.badgeText(root.showBuild)
        Accessible.description: toolTipText
        ToolTip.visible: hovered
        ToolTip.text: toolTipText
        ToolTip.delay: 600
        readonly property string toolTipText: VexaVersion.badgeToolTip(root.language)
        onClicked: root.isPresented = true

        background: null
        contentItem: VexaVersionBadge {
            id: badge
            showBuild: root.showBuild
            opacity: badgeButton.pressed ? 0.75 : 1
            border.color: badgeButton.hovered ? VexaGlassTokens.borderStrong
                                              : VexaGlassTokens.borderSubtle
            Accessible.ignored: true
        }
    }

    VexaFeedbackButton {
        objectName: "badgeFeedbackButton"
        visible: root.showFeedbackButton
        anchors.verticalCenter: parent.verticalCenter
        appName: root.appName
        kind: "feature"
        language: root.language
        style: "compactIcon"
        onOpenFailed: message => root.feedbackOpenFailed(message)
    }

    VexaTitledPopup {
        id: sheet
        objectName: "versionLogsSheet"
        title: logsView.item ? logsView.item.viewState.heading : ""
        parent: T.Overlay.overlay
        x: Math.round(((parent ? parent.width : width) - width) / 2)
        y: Math.round(((parent ? parent.height : height) - height) / 2)
        width: Math.max(720, Math.min(860, parent ? parent.width - 40 : 860))
        height: Math.max(560, Math.min(720, parent ? parent.height - 40 : 720))
        padding: 0
        modal: true
        closePolicy: Popup.CloseOnEscape
        visible: root.isPresented
        onClosed: root.isPresented = false

        T.Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.45)
        }
        background: Rectangle {
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: VexaGlassTokens.borderStrong
        }
        contentItem: Item {
            clip: true
            Loader {
                id: logsView
                anchors.fill: parent
                active: sheet.visible
                sourceComponent: VexaVersionAndLogsView {
                    appName: root.appName
                    logger: root.logger
                    palette: root.palette
                    language: root.language
                    fallbackReleases: []
                    showsClose: true
                    onClose: root.isPresented = false
                    onFeedbackOpenFailed: message => root.feedbackOpenFailed(message)
                }
            }
        }
    }
}
