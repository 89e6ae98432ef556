#include "screens/home/note_search.h"

#include "data/sheet_vocabulary.h"
#include "database/app_database.h"
#include "library/sheet_library.h"
#include "platform/async.h"
#include "screens/home/athlete_sheet_picker.h"

#include <QHash>

namespace NoteSearch {

QString contextHtml(const QString &context)
{
    QString html = context.toHtmlEscaped();
    html.replace(SheetSearchIndex::matchStart, QStringLiteral("<b>"));
    html.replace(SheetSearchIndex::matchEnd, QStringLiteral("</b>"));
    return html;
}

} // namespace NoteSearch

namespace {

// Sheets indexed per task on the worker: a save waits for one batch at most.
constexpr int batchSize = 100;

} // namespace

NoteSearchModel::NoteSearchModel(AppDatabase &database, SheetLibrary &library, QObject *parent)
    : QAbstractListModel(parent)
    , m_database(database)
    , m_library(library)
{
    // A sheet deleted or renamed meanwhile: the results are asked for again.
    connect(&m_library, &SheetLibrary::reloaded, this, &NoteSearchModel::search);
    connect(&m_library, &SheetLibrary::athleteRemoved, this, &NoteSearchModel::search);
    // An edit changes what a sheet's words are: asked again once the typing pauses, after the
    // save that the same pause brings.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(700);
    connect(&m_refresh, &QTimer::timeout, this, &NoteSearchModel::search);
    connect(&m_library, &SheetLibrary::sheetChanged, this, [this] {
        if (active())
            m_refresh.start();
    });
}

void NoteSearchModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    const bool wasActive = active();
    m_query = query;
    emit queryChanged();
    if (active() || wasActive)
        search();
}

bool NoteSearchModel::active() const
{
    return m_query.trimmed().size() >= minimumLength;
}

void NoteSearchModel::search()
{
    const quint64 search = ++m_searches;
    if (!active()) {
        show({});
        return;
    }
    Async::on(this, m_database.run([text = m_query](Sqlite::Connection &connection) {
        return SheetSearchIndex::find(connection, text, limit);
    })).then([this, search](QFuture<std::vector<SheetSearchIndex::Hit>> found) {
        if (search != m_searches)
            return;
        try {
            show(found.result());
        } catch (const std::exception &) {
            // A search that fails (the database unreadable) finds nothing; the grid says the rest.
            show({});
        }
    });
}

void NoteSearchModel::show(const std::vector<SheetSearchIndex::Hit> &hits)
{
    QHash<QString, qsizetype> places;
    for (qsizetype i = 0; i < qsizetype(hits.size()); ++i)
        places.insert(hits[std::size_t(i)].sheetId, i);
    std::vector<SheetPtr> sheets(hits.size());
    if (!places.isEmpty()) {
        for (const SheetPtr &sheet : m_library.sheets()) {
            const auto place = places.constFind(sheet->id());
            if (place != places.cend())
                sheets[std::size_t(*place)] = sheet;
        }
    }
    beginResetModel();
    m_rows.clear();
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // A sheet the library no longer holds (deleted a moment ago) is not offered.
        if (sheets[i])
            m_rows.push_back({ sheets[i], hits[i].section, hits[i].context });
    }
    endResetModel();
    emit countChanged();
}

void NoteSearchModel::catchUp()
{
    if (m_catchingUp) {
        m_catchUpAgain = true;
        return;
    }
    m_catchingUp = true;
    m_catchUpAgain = false;
    Async::on(this, m_database.run([](Sqlite::Connection &connection) {
        return SheetSearchIndex::markStale(connection);
    })).then([this](QFuture<int> marked) {
        int total = 0;
        try {
            total = marked.result();
        } catch (const std::exception &) {
            // Left for the next start: the search finds what is indexed meanwhile.
        }
        writeBatch(total);
    });
}

void NoteSearchModel::writeBatch(int total)
{
    if (total <= 0) {
        setIndexing(false, 1);
        m_catchingUp = false;
        if (m_catchUpAgain)
            catchUp();
        else if (active())
            search();
        return;
    }
    Async::on(this, m_database.run([](Sqlite::Connection &connection) {
        return SheetSearchIndex::writePending(connection, batchSize);
    })).then([this, total](QFuture<int> written) {
        int remaining = 0;
        try {
            remaining = written.result();
        } catch (const std::exception &) {
            remaining = 0;
        }
        // Shown only for a build of some length: a few sheets are indexed before anyone looks.
        if (remaining > 0 && total > batchSize)
            setIndexing(true, 1.0 - double(remaining) / double(total));
        writeBatch(remaining > 0 ? total : 0);
    });
}

void NoteSearchModel::setIndexing(bool indexing, double progress)
{
    if (indexing == m_indexing && progress == m_indexProgress)
        return;
    m_indexing = indexing;
    m_indexProgress = progress;
    emit indexingChanged();
}

int NoteSearchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant NoteSearchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case NameRole:
        return row.sheet->displayName();
    case DateRole:
        return AthleteSheetPicker::displayDate(row.sheet->sheetDate());
    case SectionRole:
        return row.section;
    case SectionLabelRole:
        return SheetVocabulary::section(row.section).navigationLabel.toString();
    case ContextRole:
        return NoteSearch::contextHtml(row.context);
    default:
        return {};
    }
}

QHash<int, QByteArray> NoteSearchModel::roleNames() const
{
    return { { NameRole, "name" }, { DateRole, "date" }, { SectionRole, "section" },
        { SectionLabelRole, "sectionLabel" }, { ContextRole, "context" } };
}
