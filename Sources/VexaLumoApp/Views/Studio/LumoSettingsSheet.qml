// The settings sheet over the studio: shown while the view model says so, 840 by 660 when the
// window has room and never smaller than 780 by 620. Escape or the sheet's own close clear the
// flag; each showing builds its content anew.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import VexaKit
import VexaLumo

VexaTitledPopup {
    id: sheet
    objectName: "settingsSheet"
    title: content.item ? content.item.title : ""
    property color accent: VexaGlassTokens.accentViolet

    // Centred on the studio view that declares it: in a widget-hosted scene the overlay can
    // report no width, which would push the sheet off the window's left edge.
    x: Math.round(((parent ? parent.width : width) - width) / 2)
    y: Math.round(((parent ? parent.height : height) - height) / 2)
    width: Math.max(780, Math.min(840, parent ? parent.width : 840))
    height: Math.max(620, Math.min(660, parent ? parent.height : 660))
    padding: 0
    modal: true
    // Takes the keyboard as it opens, so Escape closes it before anything inside was clicked.
    focus: true
    closePolicy: Popup.CloseOnEscape
    visible: LumoStudio.isSettingsPresented
    onClosed: LumoStudio.isSettingsPresented = false

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.45)
    }
    background: Rectangle {
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: VexaGlassTokens.borderStrong
        clip: true
    }
    contentItem: Item {
        clip: true

        VexaGroundBackground {
            palette: "deepViolet"
        }
        // Named by file: the settings' types are loaded the first time the sheet opens.
        Loader {
            id: content
            anchors.fill: parent
            active: sheet.visible
            source: "../Settings/LumoSettingsView.qml"
            onLoaded: item.accent = Qt.binding(() => sheet.accent)
        }
        Connections {
            target: content.item
            function onClose() {
                LumoStudio.isSettingsPresented = false
            }
        }
    }
}
