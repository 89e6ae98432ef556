// The actions of the home screen's bar: organization, logo, backup and spreadsheet export.
#include "home_fixture.h"

#include "screens/home/import_preview_request.h"
#include "screens/page_requests.h"
#include "screens/restore/restore_page_state.h"
#include "snapshots/snapshot_store.h"

#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace HomeTests;

using BrandingActionsTest = HomeScreenTest;
using DatabaseActionsTest = HomeScreenTest;

// Each answer is set just before the call that reads it. The three stand for a name with stray
// blanks, a cancelled dialog, and a confirmed but blank name. The title is the visible result of
// the stored organization.
TEST_F(BrandingActionsTest, OrganizationIsTrimmedAndCancelKeepsTheName)
{
    start();
    organization = [] { return QStringLiteral("  Arcieri del Lago "); };
    await(branding.changeOrganization());
    EXPECT_EQ(app.title(), u"Velmora - Arcieri del Lago");
    // std::nullopt is the cancel and must leave the name alone. It is not the same as the blank
    // text below, which is a confirmed answer and clears the name, so the title falls back to the
    // bare "Velmora".
    organization = [] { return std::nullopt; };
    await(branding.changeOrganization());
    EXPECT_EQ(app.title(), u"Velmora - Arcieri del Lago");
    organization = [] { return QStringLiteral("   "); };
    await(branding.changeOrganization());
    EXPECT_EQ(app.title(), u"Velmora");
}

TEST_F(BrandingActionsTest, PickLogoTakesTheBytesAsTheyAreAndACancelKeepsThem)
{
    start();
    // A picture's file, trailing bytes and all: stored as read, not re-encoded.
    const QByteArray logo = smallPng() + "trailing bytes";
    // The scripted answers are used up in order, one per changeLogo(): the file, a cancel, then a
    // file with no bytes. The single check after all three calls therefore proves that neither the
    // cancel nor the empty file replaced the logo.
    dialogs.openAnswers = { logo, std::nullopt, QByteArray() };
    await(branding.changeLogo());
    await(branding.changeLogo());
    await(branding.changeLogo());
    EXPECT_EQ(app.branding().logoBytes(), logo);
    ASSERT_EQ(dialogs.calls.size(), 3u);
    EXPECT_EQ(dialogs.calls[0].title, QString());
}

// The dialog offers what this machine can read, and nothing it cannot: a picture written in
// any offered format that Qt can also write is taken as the logo.
TEST_F(BrandingActionsTest, PickLogoOffersOnlyReadableFormatsAndTakesEachOfThem)
{
    start();
    QStringList supported;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        supported << QString::fromLatin1(format);
    // A cancelled dialog is enough here: the call and its filter are recorded before the answer
    // matters, and the logo stays unset for the rounds below.
    dialogs.openAnswers = { std::nullopt };
    await(branding.changeLogo());
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const QStringList offered = dialogs.calls[0].filter.extensions;
    EXPECT_EQ(dialogs.calls[0].filter.name, u"Immagini");
    for (const char *common : { "png", "jpg", "jpeg", "gif", "bmp" })
        EXPECT_TRUE(offered.contains(QString::fromLatin1(common))) << common;
    // Checked in this direction only: an offered extension must be readable, but a readable format
    // need not be offered.
    for (const QString &extension : offered)
        EXPECT_TRUE(supported.contains(extension)) << extension.toStdString();
    // Whether webp can be read depends on the image plugins installed, so the test asks for
    // agreement with Qt and not for a fixed answer.
    EXPECT_EQ(offered.contains(QStringLiteral("webp")), supported.contains(QStringLiteral("webp")));

    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    int taken = 0;
    for (const QString &extension : offered) {
        // Qt's reading and writing lists differ. A format it can read but not write, such as gif,
        // cannot be produced here and is skipped.
        if (!writable.contains(extension.toLatin1()))
            continue;
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(QColor(0x17365D));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The extension doubles as Qt's format name. The picture, array and buffer are made anew
        // in each round, so no bytes carry over from the previous format.
        ASSERT_TRUE(picture.save(&buffer, extension.toLatin1().constData())) << extension.toStdString();
        dialogs.openAnswers = { bytes };
        await(branding.changeLogo());
        EXPECT_EQ(app.branding().logoBytes(), bytes) << extension.toStdString();
        ++taken;
    }
    // Keeps the loop from passing by skipping everything. With png, jpg, jpeg and bmp both offered
    // and writable the count is already 4.
    EXPECT_GE(taken, 4);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// A chosen file that cannot be read (gone, no permission) keeps the logo and says why.
TEST_F(BrandingActionsTest, PickLogoTellsWhyAChosenFileCouldNotBeRead)
{
    start();
    const QByteArray logo = smallPng();
    dialogs.openAnswers = { logo };
    await(branding.changeLogo());
    // From here the scripted dialog fails instead of answering, and this text must come back in
    // the brackets of the message.
    dialogs.openFailure = "permesso di lettura negato";
    await(branding.changeLogo());
    EXPECT_EQ(app.branding().logoBytes(), logo);
    // Comparing the whole list also shows that the first, successful change said nothing.
    EXPECT_EQ(messages,
        QStringList { QStringLiteral(
            "Logo non cambiato: impossibile leggere il file scelto (permesso di lettura negato)") });
}

// The native dialog reads the chosen file on another thread and finishes its future there,
// after the caller has chained its next step: the logo and the photo are still taken, on the
// window's thread.
TEST_F(BrandingActionsTest, ALogoAndAPhotoReadOnAnotherThreadAreTaken)
{
    start();
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    QImage(3, 2, QImage::Format_RGB32).save(&buffer, "PNG");
    dialogs.openAnswersFromAnotherThread = true;

    dialogs.openAnswers = { picture };
    await(branding.changeLogo());
    EXPECT_EQ(app.branding().logoBytes(), picture);

    // This future finishes only once the editor page is closed, so it is kept and awaited at the
    // end. Awaiting it here would wait for a page nobody closes.
    auto done = home.newSheet();
    ASSERT_TRUE(waitUntil([&] { return topPage != nullptr; }));
    auto *editor = qobject_cast<SheetEditorState *>(topPage.data());
    ASSERT_TRUE(editor);
    QThread *photoThread = nullptr;
    // The connection has no context object, so the lambda runs directly in whichever thread emits
    // photoChanged. That is what lets it record the thread; a receiver object could move the call
    // to its own thread and hide a wrong one.
    QObject::connect(
        editor, &SheetEditorState::photoChanged, [&] { photoThread = QThread::currentThread(); });
    dialogs.openAnswers = { picture };
    editor->pickPhoto();
    ASSERT_TRUE(waitUntil([&] { return photoThread != nullptr; }));
    EXPECT_EQ(photoThread, QThread::currentThread());
    EXPECT_EQ(home.sheets().back()->photoBytes(), picture);
    // Only the answers come from the other thread. The dialogs themselves must still be opened
    // from the window's thread, for the logo as for the photo.
    for (const ScriptedFileDialogs::Call &call : dialogs.calls)
        EXPECT_EQ(call.thread, QThread::currentThread()) << call.kind.toStdString();
    closeTopPage();
    await(done);
}

TEST_F(DatabaseActionsTest, BackupActionsTellTheOutcome)
{
    start();
    // Wraps a finished future in a callable, since runBackupAction takes the action as something
    // to start and not as a result already under way.
    auto action = [](QFuture<bool> result) { return [result] { return result; }; };
    EXPECT_TRUE(await(databaseActions.runBackupAction(
        action(QtFuture::makeReadyFuture(true)), [] { return QStringLiteral("Database esportato"); })));
    EXPECT_FALSE(await(databaseActions.runBackupAction(
        action(QtFuture::makeReadyFuture(false)), [] { return QStringLiteral("Database esportato"); })));
    // A failed future does not reach the caller as an exception: it becomes false, and the
    // exception's text goes into the message.
    EXPECT_FALSE(await(
        databaseActions.runBackupAction(action(QtFuture::makeExceptionalFuture<bool>(
                                            std::make_exception_ptr(std::runtime_error("disco pieno")))),
            [] { return QStringLiteral("Database esportato"); })));
    // Three runs leave two messages. The one that returned false without an exception adds none,
    // because false alone means nothing was done, not that something broke.
    EXPECT_EQ(messages, (QStringList { "Database esportato", "Operazione non riuscita: disco pieno" }));

    // A cancelled export dialog says nothing.
    await(databaseActions.exportBackup());
    EXPECT_EQ(messages.size(), 2);
    // One call in all: runBackupAction opens no dialog of its own, so this one belongs to
    // exportBackup().
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].title, u"Esporta database");
}

TEST_F(DatabaseActionsTest, SpreadsheetExportAsksWhereThenWritesAndTellsTheOutcome)
{
    start();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("schede.csv"));
    await(repository.save(*sheet(QStringLiteral("Rossi"), QStringLiteral("Mario"), QStringLiteral("s-1"))));
    // The number in a SaveTarget is the index of the chosen filter: 1 is csv and 0 is xlsx, in the
    // order checked below. The last path lies in a folder that was never created, so writing there
    // must fail.
    dialogs.saveTargetAnswers = { std::nullopt, SaveTarget { path, 1 },
        SaveTarget { folder.filePath(QStringLiteral("manca/schede.xlsx")), 0 } };

    await(databaseActions.exportSheets());
    EXPECT_TRUE(messages.isEmpty()) << "a cancelled dialog says nothing";
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, u"saveTarget");
    EXPECT_EQ(dialogs.calls[0].title, u"Esporta foglio di calcolo");
    EXPECT_EQ(dialogs.calls[0].proposedName, u"velmora_schede.xlsx");
    ASSERT_EQ(dialogs.calls[0].filters.size(), 2);
    EXPECT_EQ(dialogs.calls[0].filters[0].extensions, QStringList { "xlsx" });
    EXPECT_EQ(dialogs.calls[0].filters[1].extensions, QStringList { "csv" });

    await(databaseActions.exportSheets());
    EXPECT_EQ(messages, QStringList { "Foglio di calcolo esportato" });
    const QList<QByteArray> lines = readFile(path).split('\n');
    // split() keeps the empty piece after a closing newline, so a heading line and one sheet make
    // three pieces, with the sheet at index 1.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("s-1,Rossi Mario,"));

    await(databaseActions.exportSheets());
    ASSERT_EQ(messages.size(), 2);
    // Only the beginning is compared, as the rest is the reason given for the failed write.
    EXPECT_TRUE(messages[1].startsWith(u"Operazione non riuscita: ")) << messages[1].toStdString();
}

// An import is shown before it writes; once done, its message offers "Annulla", which puts the
// database back. When the copy before it could not be taken, the message says so, once, and
// offers nothing to undo with.
TEST_F(DatabaseActionsTest, AnImportIsPreviewedAndOffersItsUndoUnlessItsSnapshotFailed)
{
    const SnapshotStore store(clock);
    backupService.takeSnapshotsBeforeImports(store);
    RestorePageState restorePage(*db.database, store, home, router);
    databaseActions.restoreWith(restorePage);
    QStringList previews;
    std::function<void(ImportPreviewRequest *)> answer = [](ImportPreviewRequest *request) { request->accept(); };
    // The lambda holds answer by reference, so assigning a new function to it later changes how
    // the next preview is answered without connecting again.
    QObject::connect(&router, &Router::importPreviewRequested, [&](ImportPreviewRequest *request) {
        previews << request->summary();
        answer(request);
    });
    QStringList offered;
    // A QPointer turns null if the action is destroyed, so the check before trigger() also proves
    // that the action is still alive after the import has finished.
    QPointer<MessageAction> undo;
    QObject::connect(&router, &Router::actionMessageRequested,
        [&](const QString &text, const QString &label, MessageAction *action) {
            offered << text + QLatin1Char('|') + label;
            undo = action;
        });
    start();
    const QByteArray backup = readFile(fixturePath(QStringLiteral("backup/other-installation.zov")));
    // Counts in the database file itself, so the result does not depend on whether the home screen
    // has reloaded its list.
    const auto sheetCount = [&] {
        return query(db.path, QStringLiteral("SELECT count(*) FROM athlete_sheets")).value(0).toInt();
    };

    // Cancelled at the preview: nothing written, nothing said.
    answer = [](ImportPreviewRequest *request) { request->dismiss(); };
    dialogs.openAnswers = { backup };
    await(databaseActions.importBackup());
    EXPECT_EQ(sheetCount(), 0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(offered.isEmpty());

    answer = [](ImportPreviewRequest *request) { request->accept(); };
    dialogs.openAnswers = { backup };
    await(databaseActions.importBackup());
    // The backup repeats one of its sheets.
    EXPECT_EQ(previews, (QStringList { "4 schede da aggiungere · 1 già presente", "4 schede da aggiungere · 1 già presente" }));
    EXPECT_EQ(sheetCount(), 4);
    // A successful import with an undo is announced through actionMessageRequested alone. The
    // plain message list must stay empty, or the user would be told twice.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(offered, QStringList { "Database importato|Annulla" });
    ASSERT_TRUE(undo);
    undo->trigger();
    ASSERT_TRUE(waitUntil([&] { return messages.contains(QStringLiteral("Importazione annullata")); }));
    EXPECT_EQ(sheetCount(), 0);
    // The undo's message can arrive before the home screen has read the database again. Waiting
    // for an empty, idle list keeps that reload from running into the next import.
    ASSERT_TRUE(waitUntil([&] { return home.sheets().empty() && !home.loading(); }));

    // The folder of copies blocked by a file.
    QDir(SnapshotStore::folderFor(db.path)).removeRecursively();
    // A plain file now has the folder's name, so the copy cannot be written there. The import must
    // still go ahead, with 4 sheets stored.
    writeFile(SnapshotStore::folderFor(db.path), "un file al posto della cartella");
    messages.clear();
    offered.clear();
    dialogs.openAnswers = { backup };
    await(databaseActions.importBackup());
    EXPECT_EQ(sheetCount(), 4);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("Database importato, ma la copia di sicurezza precedente non è riuscita: ")))
        << messages[0].toStdString();
    EXPECT_TRUE(offered.isEmpty());
}
