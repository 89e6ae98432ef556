#include <QGuiApplication>
#include <gtest/gtest.h>

// GoogleTest cases run on the GUI thread of a real application object, so that
// futures continued on a context object and the database worker behave as in the app.
int main(int argc, char **argv)
{
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Local dates and times are checked against literals: every run uses the same zone,
    // the coaches' own, one hour ahead of UTC in winter and two in summer.
    qputenv("TZ", "Europe/Rome");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
