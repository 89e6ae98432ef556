import QtQuick
import QtTest
import Velmora

Item {
    id: root
    width: 600
    height: 400

    Component {
        id: barComponent
        SnackBar { timeout: 400 }
    }

    TestCase {
        name: "SnackBar"
        when: windowShown

        function test_shows_the_text_then_hides() {
            const bar = createTemporaryObject(barComponent, root)
            const message = findChild(bar, "snack-bar-text")
            verify(!bar.visible)

            bar.show("Database esportato")
            tryCompare(bar, "opacity", 1)
            verify(bar.visible)
            compare(message.text, "Database esportato")
            verify(message.visible)
            // At the bottom of the window, inside it.
            verify(bar.y + bar.height <= root.height && bar.y > root.height / 2)

            tryCompare(bar, "visible", false, 3000)
        }

        function test_a_new_message_gets_the_full_time() {
            const bar = createTemporaryObject(barComponent, root)
            bar.show("Database importato")
            wait(250)
            const shownAt = Date.now()
            bar.show("Database esportato")
            compare(findChild(bar, "snack-bar-text").text, "Database esportato")
            tryCompare(bar, "visible", false, 3000)
            verify(Date.now() - shownAt >= bar.timeout, "hid after " + (Date.now() - shownAt) + " ms")
        }
    }
}
