// The kit's suite views over fixture records: the quick-actions strip in both densities, the
// offload banner running, under pressure, compact and finished, the virtual-memory pills and the
// gauge card. What a view reports is shown as a toast. Texts come from `gallery.text(en, tr)`.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import VexaKit

Window {
    id: window

    // Wide enough for the studio bar's every chip in both languages.
    width: 1420
    height: 1060
    visible: true
    title: gallery.text("Suite Views", "Suite Görünümleri")
    color: VexaProductPalette.groundStops(VexaProductPalette.studio)[2]

    readonly property string language: gallery.language
    property string toastMessage

    function showToast(message) {
        toastMessage = message
        toastTimer.restart()
    }

    component SectionTitle: Text {
        color: VexaGlassTokens.textSecondary
        font.pixelSize: 12
        font.weight: Font.DemiBold
        textFormat: Text.PlainText
    }

    VexaGroundBackground {}

    Timer {
        id: toastTimer
        interval: 6000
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

            Text {
                text: gallery.text("Suite Views", "Suite Görünümleri")
                color: VexaGlassTokens.textPrimary
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }

            VexaGlassCard {
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    SectionTitle {
                        text: gallery.text("Suite quick actions", "Suite hızlı işlemleri")
                    }
                    VexaSuiteQuickActionsStrip {
                        objectName: "galleryStudioStrip"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        currentApp: "VexaLumo"
                        vmSummary: fixtures.summary("pools")
                        killStatus: fixtures.killStatus(2)
                        language: window.language
                        onFeedback: message => window.showToast(message)
                    }
                    VexaSuiteQuickActionsStrip {
                        objectName: "galleryCompactStrip"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        currentApp: "VexaLumo"
                        language: window.language
                        compact: true
                        onFeedback: message => window.showToast(message)
                    }
                }
            }

            VexaGlassCard {
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    SectionTitle {
                        text: gallery.text("Offload progress", "Rahatlatma ilerlemesi")
                    }
                    VexaOffloadProgressBanner {
                        objectName: "galleryBannerRunning"
                        Layout.fillWidth: true
                        progress: fixtures.progress("running")
                        language: window.language
                        cancelAction: function() {
                            window.showToast(gallery.text("Cancel asked", "İptal istendi"))
                        }
                    }
                    VexaOffloadProgressBanner {
                        objectName: "galleryBannerCritical"
                        Layout.fillWidth: true
                        progress: fixtures.progress("critical")
                        language: window.language
                        compact: true
                        cancelAction: function() {
                            window.showToast(gallery.text("Cancel asked", "İptal istendi"))
                        }
                    }
                    VexaOffloadProgressBanner {
                        objectName: "galleryBannerDone"
                        Layout.fillWidth: true
                        progress: fixtures.progress("done")
                        language: window.language
                        dismissAction: function() {
                            window.showToast(gallery.text("Closed", "Kapatıldı"))
                        }
                    }
                }
            }

            VexaGlassCard {
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    SectionTitle {
                        text: gallery.text("Virtual-memory pills", "Sanal bellek rozetleri")
                    }
                    VexaFlowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        lineSpacing: 10
                        Repeater {
                            model: ["idle", "swap", "swapTotal", "pools", "critical"]
                            VexaVirtualMemoryHeaderPill {
                                required property string modelData
                                objectName: "galleryPill-" + modelData
                                summary: fixtures.summary(modelData)
                                language: window.language
                                tapAction: function() { window.showToast(text) }
                            }
                        }
                    }
                }
            }

            SectionTitle {
                text: gallery.text("Virtual-memory gauge", "Sanal bellek göstergesi")
            }
            VexaVirtualMemoryGaugeCard {
                objectName: "galleryGaugeActive"
                Layout.fillWidth: true
                summary: fixtures.summary("pools")
                language: window.language
                accentColor: VexaProductPalette.accentColor(VexaProductPalette.studio)
                sourceApp: "VexaLumo"
                onFeedback: message => window.showToast(message)
            }
            VexaVirtualMemoryGaugeCard {
                objectName: "galleryGaugeIdle"
                Layout.preferredWidth: 420
                summary: fixtures.summary("idle")
                language: window.language
                accentColor: VexaProductPalette.accentColor(VexaProductPalette.studio)
                sourceApp: "VexaLumo"
                onFeedback: message => window.showToast(message)
            }
        }
    }

    VexaToastBanner {
        objectName: "galleryToast"
        visible: window.toastMessage !== ""
        message: window.toastMessage
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }
}
