// The kit's language controls: the picker with and without its title, the compact menu button,
// and a sample laid out in the chosen language's locale and reading direction, so a Hebrew
// choice shows it mirrored. `openOnStart` ("language-menu" or "language-list") opens one for the
// screenshots. Texts come from `gallery.text(en, tr)`.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import VexaKit

Window {
    id: window

    width: 980
    height: 640
    visible: true
    title: gallery.text("Language Controls", "Dil Denetimleri")
    color: VexaProductPalette.groundStops(VexaProductPalette.studio)[2]

    // The language the controls report, which the sample and the controls then show.
    property string chosen: gallery.language

    component SectionTitle: Text {
        color: VexaGlassTokens.textSecondary
        font.pixelSize: 12
        font.weight: Font.DemiBold
        textFormat: Text.PlainText
    }

    VexaGroundBackground {}

    Item {
        id: layer
        anchors.fill: parent
        z: 10
    }

    Flickable {
        objectName: "galleryContent"
        anchors.fill: parent
        // Room below the controls for the picker's list and the menu.
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: window.width - 48
            spacing: 16

            Text {
                text: gallery.text("Language Controls", "Dil Denetimleri")
                color: VexaGlassTokens.textPrimary
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }

            VexaGlassCard {
                Layout.fillWidth: true
                RowLayout {
                    width: parent.width
                    spacing: 24
                    ColumnLayout {
                        spacing: 10
                        SectionTitle { text: gallery.text("Language picker", "Dil seçici") }
                        VexaLanguagePicker {
                            id: titledPicker
                            objectName: "galleryTitledPicker"
                            language: window.chosen
                            listLayer: layer
                            onSelected: language => window.chosen = language
                        }
                        VexaLanguagePicker {
                            id: barePicker
                            objectName: "galleryBarePicker"
                            showTitle: false
                            language: window.chosen
                            listLayer: layer
                            onSelected: language => window.chosen = language
                        }
                    }
                    Item { Layout.fillWidth: true }
                    ColumnLayout {
                        spacing: 10
                        Layout.alignment: Qt.AlignTop
                        SectionTitle {
                            text: gallery.text("Language menu button", "Dil menüsü düğmesi")
                        }
                        VexaLanguageMenuButton {
                            id: menuButton
                            objectName: "galleryLanguageMenu"
                            Layout.alignment: Qt.AlignRight
                            language: window.chosen
                            onSelected: language => window.chosen = language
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
                        text: gallery.text("Locale and reading direction of the chosen language",
                                           "Seçilen dilin yerel ayarı ve okuma yönü")
                    }
                    VexaContentLayoutDirection {
                        objectName: "galleryDirection"
                        language: window.chosen
                        Layout.fillWidth: true
                        Layout.preferredHeight: 36
                        VexaLocaleEnvironment {
                            id: sampleLocale
                            language: window.chosen
                            width: parent.width
                            RowLayout {
                                width: parent.width
                                spacing: 10
                                Label {
                                    objectName: "gallerySampleFirst"
                                    text: gallery.text("First", "Birinci")
                                    color: VexaGlassTokens.textPrimary
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    padding: 6
                                    background: Rectangle {
                                        radius: 6
                                        color: VexaGlassTokens.surface2
                                    }
                                }
                                Label {
                                    objectName: "gallerySampleSecond"
                                    text: gallery.text("Second", "İkinci")
                                    color: VexaGlassTokens.textPrimary
                                    font.pixelSize: 13
                                    padding: 6
                                    background: Rectangle {
                                        radius: 6
                                        color: VexaGlassTokens.surface1
                                    }
                                }
                                Item { Layout.fillWidth: true }
                                Label {
                                    objectName: "gallerySampleNumber"
                                    // The locale's own digits and separators.
                                    text: Number(1234567.5).toLocaleString(sampleLocale.locale, "f", 1)
                                    color: VexaGlassTokens.textSecondary
                                    font.pixelSize: 13
                                }
                            }
                        }
                    }
                    Label {
                        objectName: "galleryChosenLanguage"
                        text: gallery.text("Chosen: ", "Seçilen: ") + window.chosen
                        color: VexaGlassTokens.textMuted
                        font.pixelSize: 11
                        textFormat: Text.PlainText
                    }
                }
            }
            // Room for the open list and menu in the screenshots.
            Item { Layout.preferredHeight: 360 }
        }
    }

    // Opened once the first frame is laid out, so it opens where a click would open it.
    property bool openedOnStart: false
    onFrameSwapped: {
        if (openedOnStart) return
        openedOnStart = true
        if (openOnStart === "language-menu") menuButton.menu.open()
        if (openOnStart === "language-list") bareButton().clicked()
    }
    function bareButton() {
        for (let i = 0; i < barePicker.children.length; ++i) {
            if (barePicker.children[i].objectName === "languagePicker") return barePicker.children[i]
        }
        return null
    }
}
