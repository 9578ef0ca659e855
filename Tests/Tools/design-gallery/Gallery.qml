// Every design-system component and the app's glass controls in their states. Texts come from `gallery.text(en, tr)`.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import VexaKit
import VexaLumo

Window {
    id: window

    width: 980
    height: 760
    visible: true
    title: gallery.text("Design Gallery", "Tasarım Galerisi")
    color: VexaProductPalette.groundStops(VexaProductPalette.studio)[2]

    property string toastMessage
    property bool toastIsError: false

    function showToast(message, isError) {
        toastMessage = message
        toastIsError = isError
        toastTimer.restart()
    }

    VexaGroundBackground {}

    Timer {
        id: toastTimer
        interval: 4000
        onTriggered: window.toastMessage = ""
    }

    Flickable {
        objectName: "galleryContent"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: window.width - 48
            spacing: 16

            RowLayout {
                spacing: 12
                VexaBrandMark { size: 36; style: "currentApp" }
                Text {
                    text: gallery.text("Design Gallery", "Tasarım Galerisi")
                    color: VexaGlassTokens.textPrimary
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                }
                VexaVersionBadge { objectName: "galleryBadgeShort" }
                VexaVersionBadge { objectName: "galleryBadgeBuild"; showBuild: true }
            }

            VexaGlassCard {
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    Text {
                        text: gallery.text("Buttons", "Düğmeler")
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                    VexaFlowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        lineSpacing: 8
                        VexaPrimaryButton {
                            objectName: "galleryShowToast"
                            text: gallery.text("Show Toast", "Bildirim Göster")
                            onClicked: window.showToast(
                                gallery.text("Saved to your library.", "Kitaplığınıza kaydedildi."), false)
                        }
                        VexaGlassButton {
                            objectName: "galleryShowErrorToast"
                            text: gallery.text("Show Error", "Hata Göster")
                            onClicked: window.showToast(
                                gallery.text("Could not reach the model runtime.",
                                             "Model çalışma ortamına ulaşılamadı."), true)
                        }
                        VexaGlassButton {
                            text: gallery.text("Active", "Etkin")
                            isActive: true
                        }
                        VexaGlassButton {
                            text: gallery.text("Disabled", "Devre dışı")
                            enabled: false
                        }
                        VexaPrimaryButton {
                            text: gallery.text("Disabled", "Devre dışı")
                            enabled: false
                        }
                        VexaGlassButton {
                            objectName: "galleryDelete"
                            symbol: "trash"
                            helpText: gallery.text("Delete", "Sil")
                        }
                        VexaGlassButton {
                            symbol: "doc.on.doc"
                            text: gallery.text("Copy", "Kopyala")
                        }
                    }
                }
            }

            VexaGlassCard {
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    Text {
                        text: gallery.text("Input", "Giriş")
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                    VexaGlassInputField {
                        objectName: "galleryInput"
                        Layout.fillWidth: true
                        placeholderText: gallery.text("Ask anything…", "Her şeyi sorun…")
                    }
                }
            }

            GlassControlsSection {
                Layout.fillWidth: true
            }

            VexaGlassCard {
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    Text {
                        text: gallery.text("Symbols", "Simgeler")
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                    VexaFlowLayout {
                        Layout.fillWidth: true
                        spacing: 14
                        lineSpacing: 10
                        Repeater {
                            model: ["sparkles", "magnifyingglass", "books.vertical.fill", "cpu.fill",
                                    "bolt.fill", "key.fill", "trophy.fill", "gearshape.fill",
                                    "checkmark.circle.fill", "exclamationmark.triangle.fill",
                                    "xmark.circle.fill", "arrow.clockwise", "folder", "lock.fill",
                                    "network.badge.shield.half.filled", "square.stack.3d.up.fill"]
                            VexaSymbol {
                                required property string modelData
                                symbol: modelData
                                size: 22
                            }
                        }
                    }
                }
            }

            VexaGlassCard {
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    Text {
                        text: gallery.text("Window chrome", "Pencere çerçevesi")
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                    VexaUnifiedHeaderBar {
                        objectName: "galleryHeaderBar"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        backgroundColor: VexaGlassTokens.surface1
                        RowLayout {
                            anchors.fill: parent
                            spacing: 10
                            VexaBrandMark { size: 24 }
                            Text {
                                text: gallery.text("Header row", "Başlık satırı")
                                color: VexaGlassTokens.textPrimary
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                            }
                            Item { Layout.fillWidth: true }
                            VexaGlassButton {
                                objectName: "galleryOpenPanel"
                                symbol: "sparkles"
                                text: samplePanel.panelVisible
                                      ? gallery.text("Close Floating Panel", "Yüzen Paneli Kapat")
                                      : gallery.text("Open Floating Panel", "Yüzen Paneli Aç")
                                onClicked: samplePanel.togglePanel(true)
                            }
                        }
                    }
                    Text {
                        text: gallery.text("Floating panel, as it opens:", "Yüzen panel, açıldığı gibi:")
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 12
                    }
                    Loader {
                        sourceComponent: panelContent
                    }
                }
            }

            VexaGlassCard {
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    Text {
                        text: gallery.text("Banners and marks", "Bildirimler ve işaretler")
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                    RowLayout {
                        spacing: 16
                        VexaBrandMark { size: 20 }
                        VexaBrandMark { size: 32 }
                        VexaBrandMark { size: 56; style: "trelvinSuite" }
                        VexaBrandMark { size: 32; style: "app"; app: "vexalumo" }
                        VexaAppEmblem { app: "vexadesk"; size: 32 }
                        VexaAppEmblem {
                            app: "vexapdf"
                            size: 32
                            asTemplate: true
                            tint: VexaGlassTokens.accentViolet
                        }
                        Image {
                            source: "image://emblem/vexatools/64/glass"
                            Layout.preferredWidth: 32
                            Layout.preferredHeight: 32
                        }
                    }
                    VexaToastBanner {
                        message: gallery.text("Model installed and ready.", "Model yüklendi ve hazır.")
                    }
                    VexaToastBanner {
                        isError: true
                        maximumWidth: 460
                        message: gallery.text(
                            "The gateway could not start because port 11435 is already in use by another program.",
                            "Ağ geçidi başlatılamadı çünkü 11435 numaralı bağlantı noktasını başka bir program kullanıyor.")
                    }
                }
            }

            UnifiedAISettingsSection {
                Layout.fillWidth: true
            }
        }
    }

    Component {
        id: panelContent
        Rectangle {
            width: 360
            height: 150
            radius: 14
            color: VexaProductPalette.groundStops(VexaProductPalette.studio)[1]
            border.color: VexaGlassTokens.borderStrong
            VexaGlassCard {
                anchors.fill: parent
                anchors.margins: 8
                ColumnLayout {
                    spacing: 8
                    Text {
                        text: gallery.text("Quick Ask", "Hızlı Soru")
                        color: VexaGlassTokens.textPrimary
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    VexaGlassInputField {
                        Layout.preferredWidth: 300
                        placeholderText: gallery.text("Ask anything…", "Her şeyi sorun…")
                    }
                    Text {
                        text: gallery.text("Esc closes · drag the background to move",
                                           "Esc kapatır · taşımak için arka planı sürükleyin")
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 11
                    }
                }
            }
        }
    }

    VexaFloatingPanel {
        id: samplePanel
        objectName: "gallerySamplePanel"
        title: gallery.text("Floating Panel", "Yüzen Panel")
        width: 360
        height: 150
        Loader {
            sourceComponent: panelContent
        }
    }

    VexaToastBanner {
        objectName: "galleryToast"
        visible: window.toastMessage !== ""
        message: window.toastMessage
        isError: window.toastIsError
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }
}
