// Which version and build of an app runs, what every release changed (the release log among
// the program's resources) and what the app logged lately, with a level filter, Refresh, Copy,
// Folder and Clear. Embedded (no close action) it has no header and no ground of its own; as a
// sheet (`showsClose`) it has both, and Escape closes it. It scrolls itself. A new view starts
// on "All" with "Copy" and reads the release log and the log as it comes on screen.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit

Item {
    id: root
    objectName: "VexaVersionAndLogsView"

    property string appName
    // Null: the process's shared logger for the app name.
    property VexaAppLoggerObject logger
    property string palette: VexaProductPalette.studio
    // A language code; empty follows the app's language.
    property string language
    // Release records in their JSON form, shown when the release log has none for the app.
    property var fallbackReleases: []
    // Where the release log is read; empty: the program's resources.
    property string releaseLogFolder
    property bool showsClose: false
    signal close()
    // The feedback button could not open a browser: the text to show, with the address. The
    // view has no place of its own for it; its host says it.
    signal feedbackOpenFailed(string message)

    readonly property color accent: VexaProductPalette.accentColor(palette)
    readonly property alias viewState: viewState

    VexaVersionLogsViewState {
        id: viewState
        appName: root.appName
        logger: root.logger
        language: root.language
        releaseLogFolder: root.releaseLogFolder
        fallbackReleases: root.fallbackReleases
    }
    Component.onCompleted: viewState.reloadAll()

    VexaGroundBackground {
        visible: root.showsClose
        palette: root.palette
    }

    Shortcut {
        enabled: root.showsClose
        sequences: [StandardKey.Cancel]
        onActivated: root.close()
    }

    ScrollView {
        id: scroll
        objectName: "versionLogsScroll"
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        contentHeight: content.implicitHeight + 36
        // Shown while there is more to scroll to.
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical.policy: contentHeight > height ? ScrollBar.AlwaysOn
                                                          : ScrollBar.AsNeeded
        Binding {
            target: scroll.ScrollBar.vertical.Accessible
            property: "name"
            value: viewState.heading
        }

        ColumnLayout {
            id: content
            x: 18
            y: 18
            width: scroll.availableWidth - 36
            spacing: 16

            RowLayout {
                objectName: "versionLogsHeader"
                visible: root.showsClose
                Layout.fillWidth: true
                spacing: 10
                VexaBrandMark {
                    size: 24
                    style: viewState.brandStyle
                    app: viewState.brandApp
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                }
                Text {
                    objectName: "versionLogsTitle"
                    text: viewState.heading
                    color: "white"
                    font.pixelSize: 15
                    font.bold: true
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                VexaSheetCloseButton {
                    objectName: "versionLogsCloseButton"
                    text: viewState.texts.close
                    onClicked: root.close()
                }
            }

            VexaGlassCard {
                objectName: "versionCard"
                Layout.fillWidth: true
                padding: 16
                cornerRadius: 14
                implicitHeight: versionColumn.implicitHeight + 32

                ColumnLayout {
                    id: versionColumn
                    width: parent.width
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        VexaSymbolHeadline {
                            symbol: "tag.fill"
                            text: viewState.texts.versionCardTitle
                            color: root.accent
                        }
                        Item { Layout.fillWidth: true }
                        VexaVersionBadge {
                            showBuild: true
                        }
                    }
                    Text {
                        objectName: "versionDescription"
                        text: viewState.texts.versionCardDescription
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        VexaVersionInfoChip {
                            objectName: "versionChip"
                            title: viewState.texts.versionChipTitle
                            value: viewState.versionChipValue
                        }
                        VexaVersionInfoChip {
                            objectName: "buildChip"
                            title: viewState.texts.buildChipTitle
                            value: viewState.buildChipValue
                        }
                        Item { Layout.fillWidth: true }
                        VexaFeedbackButton {
                            objectName: "versionCardFeedbackButton"
                            appName: root.appName
                            kind: "feature"
                            language: root.language
                            style: "labeledPill"
                            onOpenFailed: message => root.feedbackOpenFailed(message)
                        }
                        Text {
                            objectName: "logFileName"
                            text: viewState.logFileName
                            color: VexaGlassTokens.textMuted
                            font.pixelSize: 10
                            font.family: "DejaVu Sans Mono"
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            Layout.maximumWidth: 200
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }

            VexaGlassCard {
                objectName: "releaseCard"
                Layout.fillWidth: true
                padding: 16
                cornerRadius: 14
                implicitHeight: releaseColumn.implicitHeight + 32

                ColumnLayout {
                    id: releaseColumn
                    width: parent.width
                    spacing: 12
                    VexaSymbolHeadline {
                        symbol: "clock.arrow.circlepath"
                        text: viewState.texts.releaseCardTitle
                    }
                    Text {
                        objectName: "noReleasesText"
                        visible: viewState.releases.length === 0
                        text: viewState.texts.noReleases
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    ColumnLayout {
                        objectName: "releaseList"
                        visible: viewState.releases.length > 0
                        Layout.fillWidth: true
                        spacing: 12
                        Accessible.role: Accessible.List
                        Accessible.name: viewState.texts.releaseCardTitle
                        Repeater {
                            model: viewState.releases
                            delegate: VexaReleaseRow {
                                required property var modelData
                                release: modelData
                                accent: root.accent
                                Layout.fillWidth: true
                            }
                        }
                    }
                }
            }

            VexaGlassCard {
                objectName: "logCard"
                Layout.fillWidth: true
                padding: 16
                cornerRadius: 14
                implicitHeight: logColumn.implicitHeight + 32

                ColumnLayout {
                    id: logColumn
                    width: parent.width
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        VexaSymbolHeadline {
                            symbol: "doc.text.magnifyingglass"
                            text: viewState.texts.logCardTitle
                        }
                        Item { Layout.fillWidth: true }
                        VexaLogLevelPicker {
                            objectName: "logLevelPicker"
                            titles: viewState.levelTitles
                            selection: viewState.selectedMinLevel
                            accent: root.accent
                            accessibleName: viewState.texts.logCardTitle
                            onChosen: index => viewState.selectedMinLevel = index
                        }
                        VexaGlassButton {
                            objectName: "refreshLogsButton"
                            symbol: "arrow.clockwise"
                            helpText: viewState.texts.refreshToolTip
                            font.pixelSize: 11
                            onClicked: viewState.reloadEntries()
                        }
                        VexaGlassButton {
                            objectName: "copyLogsButton"
                            symbol: "doc.on.doc"
                            text: viewState.copyTitle
                            font.pixelSize: 11
                            onClicked: viewState.copyLogs()
                        }
                        VexaGlassButton {
                            objectName: "logFolderButton"
                            symbol: "folder"
                            text: viewState.texts.folder
                            font.pixelSize: 11
                            onClicked: viewState.revealLogFolder()
                        }
                        VexaGlassButton {
                            objectName: "clearLogsButton"
                            symbol: "trash"
                            text: viewState.texts.clear
                            font.pixelSize: 11
                            onClicked: viewState.clearLogs()
                        }
                    }
                    Text {
                        objectName: "noEntriesText"
                        visible: viewState.entries.count === 0
                        text: viewState.texts.noEntries
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        topPadding: 8
                        bottomPadding: 8
                        Layout.fillWidth: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Column {
                        objectName: "logEntryList"
                        visible: viewState.entries.count > 0
                        Layout.fillWidth: true
                        spacing: 4
                        Accessible.role: Accessible.List
                        Accessible.name: viewState.texts.logCardTitle
                        Repeater {
                            objectName: "logEntryRepeater"
                            model: viewState.entries
                            delegate: VexaLogEntryRow {
                                width: parent ? parent.width : 0
                                accent: root.accent
                            }
                        }
                    }
                }
            }
        }
    }
}
