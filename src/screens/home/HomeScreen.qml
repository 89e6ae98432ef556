import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora

// The only top-level page: the application bar and the athlete grid.
Page {
    id: page

    required property HomeScreenState home
    required property BrandingActions branding
    required property DatabaseActions database
    // The root's branding title and theme, shown in the bar.
    required property string appTitle
    required property bool darkMode

    objectName: "home-screen"
    // A page of the stack, not a tab: announced by the window's title.
    Accessible.role: Accessible.Pane
    Accessible.name: page.appTitle
    background: Rectangle { color: Theme.windowBackground }

    header: ToolBar {
        Material.background: Theme.surface
        Material.foreground: Theme.onSurface
        Material.elevation: 0
        height: 64

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            spacing: 4

            Row {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 10
                clip: true

                Image {
                    source: "qrc:/qt/qml/Velmora/assets/logo.png"
                    width: 32
                    height: 32
                    // A packaged picture is decoded at sourceSize as given: ask for device pixels.
                    sourceSize.width: Math.ceil(32 * Screen.devicePixelRatio)
                    sourceSize.height: Math.ceil(32 * Screen.devicePixelRatio)
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.name: "Logo Velmora"
                }
                Label {
                    objectName: "home-title"
                    text: page.appTitle
                    font: Theme.titleLarge
                    color: Theme.onSurface
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, parent.width - 42)
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            ThemeToggle {
                dark: page.darkMode
                onChanged: dark => page.home.setDarkMode(dark)
            }
            AppButton {
                objectName: "logo-button"
                variant: "text"
                glyph: Icons.image
                text: "Logo"
                onClicked: page.branding.pickLogo()
            }
            AppButton {
                objectName: "organization-button"
                variant: "text"
                glyph: Icons.business
                text: "Organizzazione"
                onClicked: page.branding.editOrganization()
            }
            Item { implicitWidth: 8 }
        }
    }

    ProgressBar {
        objectName: "backup-progress"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        z: 1
        visible: page.database.progressShown
        value: page.database.progress
        Material.accent: Theme.primary
        Accessible.role: Accessible.ProgressBar
        Accessible.name: "Avanzamento del backup"
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.home.loading
        visible: page.home.loading
        Material.accent: Theme.primary
    }

    // Edits that could not be stored yet, held until the fault clears (their editor may be
    // closed already): said here until they are stored.
    Rectangle {
        id: unsavedBanner
        objectName: "unsaved-edits-banner"
        readonly property bool shown: page.home.unsavedEdits.failing && page.home.unsavedEdits.count > 0
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: unsavedBanner.shown ? bannerRow.implicitHeight + 16 : 0
        visible: unsavedBanner.shown
        color: Theme.errorContainer
        Accessible.role: Accessible.AlertMessage
        Accessible.name: unsavedText.text

        RowLayout {
            id: bannerRow
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 12

            IconGlyph {
                glyph: Icons.warning
                color: Theme.onErrorContainer
            }
            Label {
                id: unsavedText
                objectName: "unsaved-edits-text"
                Layout.fillWidth: true
                text: page.home.unsavedEdits.summary
                wrapMode: Text.Wrap
                font: Theme.bodyMedium
                color: Theme.onErrorContainer
            }
            AppButton {
                objectName: "unsaved-edits-retry-button"
                variant: "text"
                text: "Riprova"
                onClicked: page.home.unsavedEdits.retry()
            }
        }
    }

    // A database that could not be read at start: its reason instead of a list that would
    // look empty.
    Label {
        objectName: "start-failure"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 40)
        visible: page.home.startFailure !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: page.home.startFailure
        font: Theme.titleMedium
        color: Theme.error
    }

    Loader {
        anchors.top: unsavedBanner.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: !page.home.loading && page.home.startFailure === ""
        sourceComponent: HomeAthleteGrid {
            home: page.home
            database: page.database
        }
    }
}
