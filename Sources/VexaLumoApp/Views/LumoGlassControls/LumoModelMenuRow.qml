// A row of a model menu: a section heading, or a model named by a runtime or the catalog. The
// name is drawn as plain text, never read as markup, monospaced like the menu button's title;
// rows are compact so the installed models and the whole catalog fit the window.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

MenuItem {
    id: row

    property bool isHeader: false

    enabled: !isHeader
    implicitHeight: isHeader ? 26 : 30
    font.pixelSize: isHeader ? 11 : 13
    font.weight: isHeader ? Font.DemiBold : Font.Normal
    font.family: isHeader ? Qt.application.font.family : LumoGlassControls.monospacedFamily
    Accessible.role: isHeader ? Accessible.Heading : Accessible.MenuItem
    Accessible.name: text

    contentItem: Text {
        text: row.text
        font: row.font
        color: row.isHeader ? VexaGlassTokens.textMuted : VexaGlassTokens.textPrimary
        elide: Text.ElideMiddle
        maximumLineCount: 1
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
    }
}
