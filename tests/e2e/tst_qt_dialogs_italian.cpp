// Qt's own windows speak Italian like the rest of the program, whatever language the system is
// set to: the file dialog, the context menu of its name field, and the print dialog, opened
// the way the app opens them. Runs under Xvfb with the xcb platform and an English locale
// (see CMakeLists.txt), where an untranslated dialog would read "Save", "Cancel", "Look in:".
#include "app/app_composition.h"
#include "platform/file_dialogs.h"
#include "platform/print_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

QString artifact(const QString &name)
{
    return QDir(QStringLiteral(VELMORA_ARTIFACTS_DIR)).filePath(name);
}

// What a widget shows: the texts of its labels, buttons and group boxes, with the "&" of
// their shortcuts taken out.
QStringList shownTexts(QWidget *root)
{
    QStringList texts;
    const auto add = [&texts](QString text) {
        text.remove(QLatin1Char('&'));
        if (!text.isEmpty())
            texts << text;
    };
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget))
            add(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            add(button->text());
        else if (auto *box = qobject_cast<QGroupBox *>(widget))
            add(box->title());
    }
    return texts;
}

// Runs `inspect` on the modal dialog of type T once it is shown, then closes it.
template<typename T> void whenShown(const std::function<void(T *)> &inspect)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, inspect] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        // A little later, so that the dialog has laid itself out and drawn once.
        QTimer::singleShot(300, dialog, [dialog, inspect] {
            inspect(dialog);
            dialog->reject();
        });
    });
    poll->start();
}

} // namespace

class QtDialogsItalian : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileDialogAndItsContextMenu();
    void printDialog();
};

void QtDialogsItalian::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == u"xcb", "run under an X server with QT_QPA_PLATFORM=xcb");
    QVERIFY2(QLocale::system().language() != QLocale::Italian, "run with a system locale other than Italian");
    prepareApplication();
}

void QtDialogsItalian::fileDialogAndItsContextMenu()
{
    QStringList dialogTexts;
    QStringList menuTexts;
    bool pictured = false;
    whenShown<QFileDialog>([&](QFileDialog *dialog) {
        dialogTexts = shownTexts(dialog);
        pictured = dialog->grab().save(artifact(QStringLiteral("file-dialog-italian.png")));
        // The name field's context menu, asked for as a right click asks for it.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name)
            return;
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), name->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(name, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        if (!QTest::qWaitForWindowExposed(menu))
            return;
        for (const QAction *action : menu->actions()) {
            // "&Copia\tCtrl+C": the text without its shortcut.
            QString text = action->text().section(QLatin1Char('\t'), 0, 0);
            if (!action->isSeparator())
                menuTexts << text.remove(QLatin1Char('&'));
        }
        menu->grab().save(artifact(QStringLiteral("file-dialog-context-menu-italian.png")));
        menu->close();
    });
    NativeFileDialogs dialogs;
    const auto chosen = dialogs.chooseSaveTarget(QStringLiteral("Esporta foglio di calcolo"),
        QStringLiteral("velmora_schede.xlsx"),
        { FileFilter { QStringLiteral("Cartella di lavoro Excel"), { QStringLiteral("xlsx") } } });
    QVERIFY(chosen.isFinished());
    QVERIFY(!chosen.result().has_value());

    QVERIFY(pictured);
    for (const char *italian : { "Cerca in:", "Nome del file:", "Salva", "Annulla" })
        QVERIFY2(dialogTexts.contains(QString::fromUtf8(italian)), qPrintable(dialogTexts.join(u" | ")));
    for (const char *english : { "Look in:", "File name:", "Files of type:", "Save", "Cancel" })
        QVERIFY2(!dialogTexts.contains(QString::fromUtf8(english)), qPrintable(dialogTexts.join(u" | ")));
    for (const char *italian : { "Taglia", "Copia", "Incolla", "Seleziona tutto" })
        QVERIFY2(menuTexts.contains(QString::fromUtf8(italian)), qPrintable(menuTexts.join(u" | ")));
    for (const char *english : { "Cut", "Copy", "Paste", "Select All" })
        QVERIFY2(!menuTexts.contains(QString::fromUtf8(english)), qPrintable(menuTexts.join(u" | ")));
}

void QtDialogsItalian::printDialog()
{
    QStringList texts;
    bool pictured = false;
    whenShown<QPrintDialog>([&](QPrintDialog *dialog) {
        texts = shownTexts(dialog);
        pictured = dialog->grab().save(artifact(QStringLiteral("print-dialog-italian.png")));
    });
    bool painted = false;
    const auto printed = NativePrintService().print(
        QStringLiteral("Rossi Mario"), [&](QPagedPaintDevice &) { painted = true; });
    QVERIFY(printed.isFinished());
    QVERIFY(!printed.result());
    QVERIFY(!painted);

    QVERIFY(pictured);
    for (const char *italian : { "Stampa", "Annulla" })
        QVERIFY2(texts.contains(QString::fromUtf8(italian)), qPrintable(texts.join(u" | ")));
    for (const char *english : { "Print", "Cancel", "Printer", "Copies" })
        QVERIFY2(!texts.contains(QString::fromUtf8(english)), qPrintable(texts.join(u" | ")));
}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QtDialogsItalian test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qt_dialogs_italian.moc"
