// A popup that assistive technology names by its `title`, as it names a dialog, for the sheets
// and popovers of every view: a plain popup reaches screen readers without a name. It draws
// neither the style's title bar nor its button box; each use lays out its own.
import QtQuick
import QtQuick.Controls.Basic

Dialog {
    header: null
    footer: null
}
