// Where a view keeps its Markdown export's save dialog: the dialog is made at the first export,
// from its file, so the file dialog's module is not loaded while the studio starts.
import QtQuick

QtObject {
    id: slot

    required property Item host
    property string title
    property var dialog: null

    function start() {
        if (!dialog) {
            const component = Qt.createComponent("LumoMarkdownExportDialog.qml")
            if (component.status !== Component.Ready) {
                console.warn(component.errorString())
                return
            }
            dialog = component.createObject(host, {
                host: host,
                title: Qt.binding(() => slot.title)
            })
        }
        dialog.start()
    }
}
