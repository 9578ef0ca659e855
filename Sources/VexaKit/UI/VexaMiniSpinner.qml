// The smallest progress spinner of the credits views, drawn while its parent's work runs.
import QtQuick
import QtQuick.Controls.Basic

BusyIndicator {
    property real size: 14

    running: visible
    padding: 0
    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true
}
