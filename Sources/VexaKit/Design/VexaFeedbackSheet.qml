// The kit's in-app feedback form: the kind, the sender's e-mail and name, a short title, the
// details and up to five screenshots, sent to the maker's feedback service; then a receipt with
// its reference code. Its state is made with it, so every sheet starts empty. With `showsClose`
// the header has a close button (also Escape) and the receipt a Done button; the sheet never
// closes itself.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import VexaKit

Item {
    id: root
    objectName: "VexaFeedbackSheet"

    property string appName
    property string palette: VexaProductPalette.studio
    // A language code; empty follows the app's language.
    property string language
    // Empty: the feedback service's own address.
    property string baseURL
    property bool showsClose: false
    signal close()

    readonly property color accent: VexaProductPalette.accentColor(palette)
    readonly property alias sheetState: sheetState

    implicitWidth: 560
    implicitHeight: 540
    LayoutMirroring.enabled: sheetState.isRightToLeft
    LayoutMirroring.childrenInherit: true

    VexaFeedbackSheetState {
        id: sheetState
        appName: root.appName
        language: root.language
        baseURL: root.baseURL
    }

    VexaGroundBackground {
        palette: root.palette
    }

    Shortcut {
        enabled: root.showsClose
        sequences: [StandardKey.Cancel]
        onActivated: root.close()
    }

    FileDialog {
        id: chooser
        objectName: "screenshotChooser"
        title: sheetState.texts.choose
        fileMode: FileDialog.OpenFiles
        nameFilters: [sheetState.texts.imageFilter]
        parentWindow: root.Window.window
        onAccepted: sheetState.addScreenshotFiles(selectedFiles)
    }

    ScrollView {
        id: scroll
        objectName: "feedbackScroll"
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        contentHeight: content.implicitHeight + 40
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        Binding {
            target: scroll.ScrollBar.vertical.Accessible
            property: "name"
            value: sheetState.texts.title
        }

        ColumnLayout {
            id: content
            x: 20
            y: 20
            width: scroll.availableWidth - 40
            spacing: 14

            // Header.
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                VexaBrandMark {
                    size: 28
                    style: sheetState.brandStyle
                    app: sheetState.brandApp
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
                    Layout.alignment: Qt.AlignTop
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    Text {
                        objectName: "feedbackTitle"
                        text: sheetState.texts.title
                        color: "white"
                        font.pixelSize: 16
                        font.bold: true
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        objectName: "feedbackSubtitle"
                        text: sheetState.texts.subtitle
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                VexaSheetCloseButton {
                    objectName: "feedbackCloseButton"
                    visible: root.showsClose
                    Layout.alignment: Qt.AlignTop
                    text: sheetState.texts.close
                    onClicked: root.close()
                }
            }

            // The form, while no receipt is there.
            ColumnLayout {
                objectName: "feedbackForm"
                visible: !sheetState.hasReceipt
                Layout.fillWidth: true
                spacing: 14

                VexaGlassCard {
                    Layout.fillWidth: true
                    padding: 14
                    cornerRadius: 14
                    implicitHeight: kindColumn.implicitHeight + 28
                    ColumnLayout {
                        id: kindColumn
                        width: parent.width
                        spacing: 10
                        VexaFeedbackFieldLabel {
                            text: sheetState.texts.kindLabel
                        }
                        GridLayout {
                            objectName: "kindTiles"
                            columns: 2
                            columnSpacing: 8
                            rowSpacing: 8
                            Layout.fillWidth: true
                            Accessible.role: Accessible.Grouping
                            Accessible.name: sheetState.texts.kindLabel
                            Repeater {
                                model: sheetState.kindTiles
                                delegate: VexaFeedbackKindTileButton {
                                    required property var modelData
                                    objectName: "kindTile_" + modelData.kind
                                    symbol: modelData.symbol
                                    title: modelData.title
                                    isSelected: modelData.kind === sheetState.kind
                                    accent: root.accent
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    onClicked: sheetState.kind = modelData.kind
                                }
                            }
                        }
                    }
                }

                VexaGlassCard {
                    Layout.fillWidth: true
                    padding: 14
                    cornerRadius: 14
                    implicitHeight: contactColumn.implicitHeight + 28
                    ColumnLayout {
                        id: contactColumn
                        width: parent.width
                        spacing: 10
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                spacing: 4
                                VexaFeedbackFieldLabel {
                                    text: sheetState.texts.emailLabel
                                }
                                VexaGlassInputField {
                                    objectName: "feedbackEmailField"
                                    Layout.fillWidth: true
                                    text: sheetState.email
                                    placeholderText: sheetState.texts.emailPlaceholder
                                    Accessible.name: sheetState.texts.emailLabel
                                    onTextEdited: sheetState.email = text
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                spacing: 4
                                VexaFeedbackFieldLabel {
                                    text: sheetState.texts.nameLabel
                                }
                                VexaGlassInputField {
                                    objectName: "feedbackNameField"
                                    Layout.fillWidth: true
                                    text: sheetState.senderName
                                    placeholderText: sheetState.texts.namePlaceholder
                                    Accessible.name: sheetState.texts.nameLabel
                                    onTextEdited: sheetState.senderName = text
                                }
                            }
                        }
                        VexaFeedbackFieldLabel {
                            text: sheetState.texts.subjectLabel
                        }
                        VexaGlassInputField {
                            objectName: "feedbackSubjectField"
                            Layout.fillWidth: true
                            text: sheetState.subject
                            placeholderText: sheetState.texts.subjectPlaceholder
                            Accessible.name: sheetState.texts.subjectLabel
                            onTextEdited: sheetState.subject = text
                        }
                        VexaFeedbackFieldLabel {
                            text: sheetState.texts.detailsLabel
                        }
                        TextArea {
                            objectName: "feedbackMessageField"
                            Layout.fillWidth: true
                            Layout.minimumHeight: 105
                            text: sheetState.message
                            wrapMode: TextEdit.Wrap
                            font.pixelSize: 13
                            color: VexaGlassTokens.textPrimary
                            selectionColor: root.accent
                            padding: 8
                            Accessible.name: sheetState.texts.detailsLabel
                            onTextChanged: sheetState.message = text
                            background: Rectangle {
                                radius: 8
                                color: VexaGlassTokens.surface1
                                border.width: 1
                                border.color: VexaGlassTokens.borderSubtle
                            }
                        }
                    }
                }

                VexaGlassCard {
                    Layout.fillWidth: true
                    padding: 14
                    cornerRadius: 14
                    implicitHeight: shotsColumn.implicitHeight + 28
                    ColumnLayout {
                        id: shotsColumn
                        width: parent.width
                        spacing: 8
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            VexaSymbol {
                                symbol: "photo.on.rectangle.angled"
                                size: 13
                            }
                            Text {
                                objectName: "screenshotsLabel"
                                text: sheetState.texts.screenshotsLabel
                                color: "white"
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            VexaGlassButton {
                                objectName: "pasteScreenshotButton"
                                symbol: "doc.on.clipboard"
                                text: sheetState.texts.paste
                                font.pixelSize: 11
                                onClicked: sheetState.pasteFromClipboard()
                            }
                            VexaGlassButton {
                                objectName: "chooseScreenshotButton"
                                symbol: "plus.circle"
                                text: sheetState.texts.choose
                                font.pixelSize: 11
                                onClicked: {
                                    sheetState.beginChoosingFiles()
                                    chooser.open()
                                }
                            }
                        }
                        Text {
                            objectName: "statusHint"
                            visible: sheetState.statusHint !== ""
                            text: sheetState.statusHint
                            color: VexaGlassTokens.textSecondary
                            font.pixelSize: 10
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Flickable {
                            objectName: "screenshotStrip"
                            visible: sheetState.screenshots.length > 0
                            Layout.fillWidth: true
                            implicitHeight: strip.implicitHeight
                            contentWidth: strip.implicitWidth
                            flickableDirection: Flickable.HorizontalFlick
                            clip: true
                            Accessible.role: Accessible.List
                            Accessible.name: sheetState.texts.screenshotsLabel
                            Row {
                                id: strip
                                spacing: 8
                                Repeater {
                                    model: sheetState.screenshots
                                    delegate: VexaFeedbackScreenshotCell {
                                        required property var modelData
                                        screenshot: modelData
                                        removeText: sheetState.texts.removeScreenshot
                                        onRemove: sheetState.removeScreenshot(modelData.id)
                                    }
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "feedbackErrorBanner"
                    visible: sheetState.errorMessage !== ""
                    Layout.fillWidth: true
                    implicitHeight: errorRow.implicitHeight + 16
                    radius: 10
                    color: Qt.rgba(VexaGlassTokens.danger.r, VexaGlassTokens.danger.g,
                                   VexaGlassTokens.danger.b, 0.22)
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: sheetState.errorMessage
                    RowLayout {
                        id: errorRow
                        anchors.fill: parent
                        anchors.margins: 8
                        spacing: 8
                        VexaSymbol {
                            symbol: "exclamationmark.triangle.fill"
                            size: 13
                            color: VexaGlassTokens.warning
                        }
                        // Selectable: a message may carry an address to copy.
                        TextEdit {
                            objectName: "feedbackErrorText"
                            text: sheetState.errorMessage
                            color: "white"
                            font.pixelSize: 11
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            Layout.fillWidth: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }

                RowLayout {
                    objectName: "feedbackBottomBar"
                    Layout.fillWidth: true
                    spacing: 10
                    VexaGlassButton {
                        objectName: "openInBrowserButton"
                        symbol: "safari"
                        text: sheetState.texts.openInBrowser
                        font.pixelSize: 11
                        onClicked: sheetState.openInBrowser()
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "feedbackVersionText"
                        text: sheetState.versionText
                        color: VexaGlassTokens.textMuted
                        font.pixelSize: 10
                        font.family: "DejaVu Sans Mono"
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    VexaProminentButton {
                        objectName: "sendFeedbackButton"
                        text: sheetState.sendLabel
                        busy: sheetState.isSubmitting
                        enabled: !sheetState.isSubmitting
                        tint: root.accent
                        font.pixelSize: 12
                        onClicked: sheetState.submitFeedback()
                    }
                }
            }

            // The receipt, once the note was received.
            VexaGlassCard {
                objectName: "feedbackReceipt"
                visible: sheetState.hasReceipt
                Layout.fillWidth: true
                padding: 20
                cornerRadius: 14
                implicitHeight: receiptColumn.implicitHeight + 40
                ColumnLayout {
                    id: receiptColumn
                    width: parent.width
                    spacing: 12
                    RowLayout {
                        spacing: 10
                        VexaSymbol {
                            symbol: "checkmark.seal.fill"
                            size: 22
                            color: VexaGlassTokens.success
                        }
                        Text {
                            objectName: "receiptTitle"
                            text: sheetState.texts.receiptTitle
                            color: "white"
                            font.pixelSize: 14
                            font.bold: true
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                    }
                    Text {
                        objectName: "receiptMessage"
                        text: sheetState.receiptMessage
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    RowLayout {
                        spacing: 10
                        Rectangle {
                            implicitWidth: referenceText.implicitWidth + 16
                            implicitHeight: referenceText.implicitHeight + 8
                            radius: 8
                            color: VexaGlassTokens.surface2
                            Text {
                                id: referenceText
                                objectName: "receiptReference"
                                anchors.centerIn: parent
                                text: sheetState.referenceText
                                color: VexaGlassTokens.textPrimary
                                font.pixelSize: 11
                                font.bold: true
                                font.family: "DejaVu Sans Mono"
                                textFormat: Text.PlainText
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                        Text {
                            objectName: "receiptAttachments"
                            visible: sheetState.attachmentsText !== ""
                            text: sheetState.attachmentsText
                            color: VexaGlassTokens.textSecondary
                            font.pixelSize: 11
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        VexaGlassButton {
                            objectName: "anotherNoteButton"
                            text: sheetState.texts.anotherNote
                            font.pixelSize: 11
                            onClicked: sheetState.startAnotherNote()
                        }
                        Item { Layout.fillWidth: true }
                        VexaProminentButton {
                            objectName: "feedbackDoneButton"
                            visible: root.showsClose
                            text: sheetState.texts.done
                            tint: root.accent
                            font.pixelSize: 12
                            onClicked: root.close()
                        }
                    }
                }
            }
        }
    }
}
