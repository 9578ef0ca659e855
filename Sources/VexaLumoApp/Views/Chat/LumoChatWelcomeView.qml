// The empty chat's greeting: the app's mark, a title and what the app does, over a grid of the
// prompt templates (two columns below 640 wide, three from 640). A card applies its template
// and emits templateApplied(), so the workspace can focus the composer.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    property color accent: VexaProductPalette.accentColor("deepViolet")
    readonly property string language: LumoStudio.settings.language
    readonly property int columns: LumoChatSide.welcomeGridColumns(width)

    signal templateApplied()

    function text(en, tr) { return LumoGlassControls.text(en, tr, root.language) }

    implicitWidth: 800
    implicitHeight: 600

    Flickable {
        id: scroller
        objectName: "welcomeScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, stack.implicitHeight + 40)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
            Accessible.name: welcomeTitle.text
        }

        ColumnLayout {
            id: stack
            x: 28
            y: 20
            width: scroller.width - 56
            height: scroller.contentHeight - 40
            spacing: 22

            Item { Layout.fillHeight: true; Layout.minimumHeight: 16 }

            ColumnLayout {
                spacing: 12
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true

                VexaBrandMark {
                    size: 46
                    style: "currentApp"
                    Layout.preferredWidth: 46
                    Layout.preferredHeight: 46
                    Layout.alignment: Qt.AlignHCenter
                }
                Text {
                    id: welcomeTitle
                    objectName: "welcomeTitle"
                    text: LumoGlassControls.platformText("welcomeHeadline", root.language)
                    font.pixelSize: 20
                    font.bold: true
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "welcomeSubtitle"
                    text: root.text("Stream local Ollama / MLX / LM Studio models, ground answers with 100% offline folders & PDFs, or compare models side-by-side.",
                                    "Yerel Ollama / MLX / LM Studio modellerini akışla çalıştırın, yanıtları %100 çevrimdışı klasör ve PDF'lerle destekleyin veya modelleri yan yana yarıştırın.")
                    font.pixelSize: 13
                    color: VexaGlassTokens.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    Layout.maximumWidth: 540
                    Layout.alignment: Qt.AlignHCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            // The grid sits in an item of its own rather than in this layout: its cards come
            // one by one while the tab is built between frames, and a layout inside another is
            // laid out only when the outer one changes its size, so cards that came after that
            // stayed on top of each other. On its own, the grid lays itself out at each card.
            Item {
                Layout.fillWidth: true
                Layout.maximumWidth: 700
                Layout.alignment: Qt.AlignHCenter
                implicitHeight: grid.implicitHeight

                GridLayout {
                    id: grid
                    objectName: "templateGrid"
                    width: parent.width
                    columns: root.columns
                    columnSpacing: 12
                    rowSpacing: 12

                    Repeater {
                        objectName: "templateCards"
                        model: {
                            root.language  // titles and descriptions follow the language
                            return LumoStudio.conversations.promptTemplates()
                        }
                        delegate: LumoWelcomeTemplateCard {
                            required property var modelData
                            required property int index
                            objectName: "templateCard-" + modelData.id
                            promptTemplate: modelData
                            accent: root.accent
                            Layout.fillWidth: true
                            Layout.preferredWidth: 10
                            Layout.minimumWidth: 10
                            Layout.preferredHeight: 88
                            Layout.maximumHeight: 88
                            onTapped: {
                                LumoStudio.conversations.applyPromptTemplate(modelData.id)
                                root.templateApplied()
                            }
                        }
                    }
                }
            }

            Item { Layout.fillHeight: true; Layout.minimumHeight: 16 }
        }
    }
}
