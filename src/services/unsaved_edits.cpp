#include "services/unsaved_edits.h"

#include "database/app_database.h"
#include "platform/async.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

constexpr const char *recoveryFormat = "velmora-unsaved-edits";
constexpr int recoveryVersion = 1;

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

UnsavedEdits::UnsavedEdits(AppDatabase &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_repository(database)
{
    m_retryTimer.setInterval(defaultRetryIntervalMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &UnsavedEdits::retry);
}

UnsavedEdits::~UnsavedEdits() = default;

UnsavedEdits::Entry *UnsavedEdits::find(const SheetPtr &sheet)
{
    const auto it = std::find_if(
        m_entries.begin(), m_entries.end(), [&sheet](const Entry &entry) { return entry.sheet == sheet; });
    return it == m_entries.end() ? nullptr : &*it;
}

void UnsavedEdits::edited(const SheetPtr &sheet)
{
    if (Entry *entry = find(sheet)) {
        ++entry->edits;
        return;
    }
    m_entries.push_back(Entry { sheet, 1, 0, 0, false });
    emit changed();
}

QFuture<void> UnsavedEdits::store(const SheetPtr &sheet)
{
    Entry *entry = find(sheet);
    const quint64 edits = entry ? entry->edits : 0;
    if (entry)
        ++entry->inFlight;
    // The snapshot is taken here: what is typed from now on counts as a further edit. A future
    // takes one continuation only, so the caller gets the one that keeps the list.
    return Async::on(this, m_repository.save(*sheet)).then([this, sheet, edits](QFuture<void> saved) {
        try {
            saved.waitForFinished();
        } catch (const std::exception &error) {
            finishSave(sheet, edits, false, messageOf(error));
            throw;
        }
        finishSave(sheet, edits, true, {});
    });
}

void UnsavedEdits::finishSave(const SheetPtr &sheet, quint64 edits, bool ok, const QString &error)
{
    const int before = count();
    if (Entry *entry = find(sheet)) {
        --entry->inFlight;
        entry->failed = !ok;
        if (ok)
            entry->stored = std::max(entry->stored, edits);
        // Saves end in the order they were handed over, so a later edit has a later save.
        if (entry->stored >= entry->edits && entry->inFlight == 0)
            std::erase_if(m_entries, [&sheet](const Entry &e) { return e.sheet == sheet; });
    }
    if (ok) {
        setFailing(false);
        emit stored(sheet);
        // The fault has cleared: what an earlier failure left behind goes now.
        retry();
    } else {
        setFailing(true, error);
    }
    if (count() != before)
        emit changed();
    if (settled())
        emit settledChanged();
}

void UnsavedEdits::setFailing(bool failing, const QString &error)
{
    if (failing)
        m_lastError = error;
    if (failing && !m_entries.empty())
        m_retryTimer.start();
    else if (!failing || m_entries.empty())
        m_retryTimer.stop();
    if (failing == m_failing)
        return;
    m_failing = failing;
    emit changed();
}

void UnsavedEdits::retry()
{
    if (m_entries.empty()) {
        m_retryTimer.stop();
        return;
    }
    // Only what a failure left behind: a sheet still being typed into is stored after the
    // pause, by its editor. Copied, since a save that ends at once changes the list.
    std::vector<SheetPtr> waiting;
    for (const Entry &entry : m_entries) {
        if (entry.failed && entry.inFlight == 0)
            waiting.push_back(entry.sheet);
    }
    for (const SheetPtr &sheet : waiting)
        store(sheet);
}

void UnsavedEdits::forget(const SheetPtr &sheet)
{
    const auto removed = std::erase_if(m_entries, [&sheet](const Entry &e) { return e.sheet == sheet; });
    if (m_entries.empty())
        setFailing(false);
    if (removed > 0) {
        emit changed();
        if (settled())
            emit settledChanged();
    }
}

QString UnsavedEdits::summary() const
{
    if (m_entries.empty())
        return {};
    const QString what = m_entries.size() == 1
        ? QStringLiteral("Le modifiche di una scheda non sono ancora salvate")
        : QStringLiteral("Le modifiche di %1 schede non sono ancora salvate").arg(m_entries.size());
    return m_lastError.isEmpty() ? what : what + QStringLiteral(": ") + m_lastError;
}

std::vector<SheetPtr> UnsavedEdits::sheets() const
{
    std::vector<SheetPtr> list;
    list.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        list.push_back(entry.sheet);
    return list;
}

bool UnsavedEdits::settled() const
{
    return std::all_of(m_entries.begin(), m_entries.end(), [](const Entry &e) { return e.inFlight == 0; });
}

std::vector<SheetPtr> UnsavedEdits::storeBeforeExit()
{
    m_retryTimer.stop();
    std::vector<SheetPtr> left;
    bool failed = false;
    for (const Entry &entry : m_entries) {
        if (failed) {
            left.push_back(entry.sheet);
            continue;
        }
        // Waited for here: the event loop is over, so no continuation would run.
        QFuture<void> saved = m_repository.save(*entry.sheet);
        try {
            saved.waitForFinished();
            HandOver::received(&HandOver::finishedFutures);
        } catch (const std::exception &error) {
            HandOver::received(&HandOver::finishedFutures);
            m_lastError = messageOf(error);
            failed = true;
            left.push_back(entry.sheet);
        }
    }
    std::erase_if(m_entries,
        [&left](const Entry &e) { return std::find(left.begin(), left.end(), e.sheet) == left.end(); });
    // The session may go on after all (a logout that was cancelled): the retries go on too.
    if (!m_entries.empty())
        m_retryTimer.start();
    if (!m_entries.empty() || !m_offered.empty())
        writeRecoveryFile();
    else if (m_wroteRecoveryFile)
        QFile::remove(recoveryFilePath());
    return left;
}

QString UnsavedEdits::recoveryFilePath() const
{
    const QString database = m_database.filePath();
    if (database.isEmpty())
        return {};
    return QFileInfo(database).dir().filePath(QLatin1String(recoveryFileName));
}

bool UnsavedEdits::writeRecoveryFile()
{
    const QString path = recoveryFilePath();
    if (path.isEmpty())
        return false;
    nlohmann::ordered_json sheets = nlohmann::ordered_json::array();
    QStringList written;
    for (const Entry &entry : m_entries) {
        sheets.push_back(entry.sheet->toJson());
        written.append(entry.sheet->id());
    }
    // An earlier run's edits not brought back yet stay, unless this run has newer ones.
    for (const AthleteSheet &sheet : m_offered) {
        if (!written.contains(sheet.id()))
            sheets.push_back(sheet.toJson());
    }
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["format"] = recoveryFormat;
    document["version"] = recoveryVersion;
    document["sheets"] = std::move(sheets);
    const std::string text = document.dump();
    // The folder may be the fault itself (removed while the app ran).
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        return false;
    m_wroteRecoveryFile = true;
    return true;
}

std::vector<AthleteSheet> UnsavedEdits::readRecoveryFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto document = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!document.is_object() || document.value("format", std::string()) != recoveryFormat
        || !document.contains("sheets") || !document["sheets"].is_array())
        return {};
    std::vector<AthleteSheet> sheets;
    for (const auto &json : document["sheets"]) {
        auto sheet = AthleteSheet::fromJson(json);
        if (!sheet)
            return {};
        sheets.push_back(std::move(*sheet));
    }
    return sheets;
}

void UnsavedEdits::offerAnswered()
{
    m_offered.clear();
    const QString path = recoveryFilePath();
    if (m_entries.empty())
        QFile::remove(path);
    else
        writeRecoveryFile();
}
