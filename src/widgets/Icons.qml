pragma Singleton
import QtQuick

// Code points of the Material Icons font used by the screens.
QtObject {
    readonly property string add: "\ue145"
    readonly property string addPhoto: "\ue439"
    readonly property string architecture: "\uea3b"
    readonly property string arrowBack: "\ue5c4"
    readonly property string arrowDropDown: "\ue5c5"
    readonly property string arrowDropUp: "\ue5c7"
    readonly property string business: "\ue0af"
    readonly property string calendarToday: "\ue935"
    readonly property string chevronLeft: "\ue5cb"
    readonly property string chevronRight: "\ue5cc"
    readonly property string darkMode: "\ue51c"
    readonly property string deleteIcon: "\ue872"
    readonly property string deleteOutline: "\ue92e"
    readonly property string description: "\ue873"
    readonly property string download: "\uf090"
    readonly property string flag: "\ue153"
    readonly property string image: "\ue3f4"
    readonly property string lightMode: "\ue518"
    readonly property string outlinedFlag: "\ue16e"
    readonly property string person: "\ue7fd"
    readonly property string personAdd: "\ue7fe"
    readonly property string personOutline: "\ue7ff"
    readonly property string print: "\ue8ad"
    readonly property string psychology: "\uea4a"
    readonly property string save: "\ue161"
    readonly property string search: "\ue8b6"
    readonly property string trackChanges: "\ue8e1"
    readonly property string upload: "\uf09b"
}
