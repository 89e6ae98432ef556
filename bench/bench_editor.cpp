#include "app/app_composition.h"
#include "bench_sheets.h"
#include "data/assessment_definitions.h"
#include "database/app_database.h"
#include "models/branding_settings.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/print_service.h"
#include "screens/editor/sheet_editor_state.h"
#include "screens/sheet_photo_provider.h"
#include "services/unsaved_edits.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

using BenchSheets::secondsSince;
using Clock = std::chrono::steady_clock;

// The mental section: the one with the most inputs.
constexpr int mentalSection = 3;

struct Scene
{
    explicit Scene(std::shared_ptr<SheetPhotos> photoStore = std::make_shared<SheetPhotos>())
        : photos(std::move(photoStore))
        , engine(std::make_unique<QQmlEngine>())
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->addImageProvider(
            QLatin1String(SheetPhotoProvider::providerId), new SheetPhotoProvider(photos));
    }

    std::shared_ptr<SheetPhotos> photos;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem *textInputOf(QQuickItem *item)
{
    if (item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput"))
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = textInputOf(child))
            return found;
    }
    return nullptr;
}

// A window built from `qml`, shown and settled.
void load(Scene &scene, const QByteArray &qml, const QVariantMap &properties = {})
{
    prepareApplication();
    QQmlComponent component(scene.engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
    if (!component.isReady())
        qFatal("%s", qPrintable(component.errorString()));
    QObject *object = component.createWithInitialProperties(properties);
    if (!object)
        qFatal("%s", qPrintable(component.errorString()));
    scene.window.reset(qobject_cast<QQuickWindow *>(object));
    scene.window->show();
    if (!QTest::qWaitForWindowExposed(scene.window.get()))
        qFatal("the window was never shown");
    QTest::qWait(50);
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// The sheet as a coach leaves it: every text key, check and assessment filled.
SheetPtr fullSheet()
{
    auto sheet = std::make_shared<AthleteSheet>(BenchSheets::makeSheet(0, 1));
    SystemClock clock;
    for (const auto &definition : assessmentCatalogue()) {
        AssessmentEntry &entry = sheet->entry(definition.id.toString());
        entry.score = 3;
        entry.priority = QStringLiteral("M");
        entry.notes = QStringLiteral("Migliorare la continuità nella fase finale del tiro.");
    }
    return sheet;
}

struct Editor
{
    SystemClock clock;
    NativeFileDialogs dialogs;
    NativePrintService printer;
    SheetPtr sheet = fullSheet();
    std::shared_ptr<SheetPhotos> photos = std::make_shared<SheetPhotos>();
    // Edits are only recorded as unsaved here: the database is never opened.
    QTemporaryDir folder;
    AppDatabase database { [path = folder.filePath(QStringLiteral("velmora.sqlite"))] { return path; } };
    UnsavedEdits unsaved { database };
    SheetEditorState state { sheet, BrandingSettings(), clock, dialogs, printer, *photos, unsaved };
    // Declared last, so the window goes before the state its QML refers to.
    Scene scene { photos };

    Editor()
    {
        load(scene, R"(
            import QtQuick
            import Velmora
            Window {
                id: root
                required property SheetEditorState editor
                width: 1280
                height: 800
                AthleteFormPage { anchors.fill: parent; editor: root.editor }
            })",
            { { QStringLiteral("editor"), QVariant::fromValue(&state) } });
    }
};

// One keystroke (a letter, then Backspace to keep the text's length) straight to `input`,
// then whatever it set off (bindings, polish, the frame) runs. Sent to the item, not the
// window, so two windows can take turns without waiting on window activation.
double typeOnce(QQuickItem *input)
{
    const auto start = Clock::now();
    for (const auto &[key, text] :
        { std::pair { Qt::Key_A, QStringLiteral("a") }, std::pair { Qt::Key_Backspace, QString() } }) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(input, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(input, &release);
        settle();
    }
    return secondsSince(start) / 2;
}

// A keystroke in the notes of the last mental item, with the whole section around it,
// against a keystroke in the same kind of input alone in a window of the same size. The
// two take turns, so a change in the machine's load weighs on both alike.
void BM_NotesKeystroke(benchmark::State &state)
{
    Editor editor;
    editor.state.setSectionIndex(mentalSection);
    settle();
    QQuickItem *notes = textInputOf(
        findItem(editor.scene.window->contentItem(), QStringLiteral("assessment-notes-sec4_16")));
    notes->forceActiveFocus();

    Scene reference;
    load(reference, R"(
        import QtQuick
        import Velmora
        Window {
            width: 1280
            height: 800
            Field {
                objectName: "alone"
                width: 400
                lines: 1
                maxLines: 3
                text: "Migliorare la continuità nella fase finale del tiro."
            }
        })");
    QQuickItem *alone = textInputOf(findItem(reference.window->contentItem(), QStringLiteral("alone")));
    alone->forceActiveFocus();

    // The keystrokes must land in the notes, or the figures mean nothing.
    const qsizetype before = editor.sheet->entry(QStringLiteral("sec4_16")).notes.size();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(notes, &press);
    if (editor.sheet->entry(QStringLiteral("sec4_16")).notes.size() != before + 1)
        qFatal("the keystroke did not reach the notes");
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(notes, &backspace);

    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        const double one = typeOnce(notes);
        theirs += typeOnce(alone);
        ours += one;
        state.SetIterationTime(one);
    }
    if (alone->property("text").toString().size() != 52
        || editor.sheet->entry(QStringLiteral("sec4_16")).notes.size() != before)
        qFatal("the keystrokes went astray");
    state.counters["reference_us"] = theirs * 1e6 / double(state.iterations());
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_NotesKeystroke)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);

// Showing the mental section of a full sheet against creating as many plain text fields and
// drop-down lists in an empty window.
void BM_ShowMentalSection(benchmark::State &state)
{
    Editor editor;
    const int assessments = int(mentalDefinitions.size());
    const int textFields = assessments + 6;
    const int dropDowns = 2 * assessments;

    Scene reference;
    load(reference,
        QStringLiteral(R"(
        import QtQuick
        import QtQuick.Controls
        Window {
            width: 1280
            height: 800
            property alias active: loader.active
            Loader {
                id: loader
                active: false
                width: parent.width
                sourceComponent: Column {
                    width: parent ? parent.width : 0
                    Repeater { model: %1; TextField { width: 400; text: "Migliorare la continuità" } }
                    Repeater { model: %2; ComboBox { width: 140; model: ["1", "2", "3", "4", "5"]; currentIndex: 2 } }
                }
            }
        })")
            .arg(textFields)
            .arg(dropDowns)
            .toUtf8());

    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        editor.state.setSectionIndex(0);
        settle();
        auto start = Clock::now();
        editor.state.setSectionIndex(mentalSection);
        settle();
        const double one = secondsSince(start);

        reference.window->setProperty("active", false);
        settle();
        start = Clock::now();
        reference.window->setProperty("active", true);
        settle();
        theirs += secondsSince(start);
        ours += one;
        state.SetIterationTime(one);
    }
    state.counters["text_fields"] = textFields;
    state.counters["drop_downs"] = dropDowns;
    state.counters["reference_us"] = theirs * 1e6 / double(state.iterations());
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_ShowMentalSection)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
