#pragma once

#include "models/athlete_sheet.h"
#include "repositories/sheet_search_index.h"

#include <QAbstractListModel>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <vector>

class AppDatabase;
class SheetLibrary;

namespace NoteSearch {

// The context of a hit as rich text: the text escaped, the matched words in bold.
QString contextHtml(const QString &context);

} // namespace NoteSearch

// The sheets whose fields or notes hold the words of the home screen's search, best first,
// each with the athlete, the sheet's date, the section and the words in their context. Every
// change of the search text asks the database again; an answer to an older text is dropped.
//
// It also keeps the index up to date with sheets written other than by a save: at start, after
// an import or a restore, it writes the rows of the marked sheets on the database's worker, a
// batch at a time so that saves are never held up, and says how far it has come.
class NoteSearchModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home screen")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The search text is long enough to look through the notes.
    Q_PROPERTY(bool active READ active NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Sheets are being indexed; the results may miss some of them meanwhile.
    Q_PROPERTY(bool indexing READ indexing NOTIFY indexingChanged)
    Q_PROPERTY(double indexProgress READ indexProgress NOTIFY indexingChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, DateRole, SectionRole, SectionLabelRole, ContextRole };

    // The least a search text holds, trimmed, before the notes are searched.
    static constexpr int minimumLength = 3;
    // At most this many sheets are listed.
    static constexpr int limit = 50;

    NoteSearchModel(AppDatabase &database, SheetLibrary &library, QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool active() const;
    int count() const { return int(m_rows.size()); }
    bool indexing() const { return m_indexing; }
    double indexProgress() const { return m_indexProgress; }

    // Brings the index up to date with every stored sheet (see the class comment).
    void catchUp();

    struct Row
    {
        SheetPtr sheet;
        int section = 1;
        QString context;
    };
    const Row &row(int index) const { return m_rows.at(std::size_t(index)); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void queryChanged();
    void countChanged();
    void indexingChanged();

private:
    void search();
    void show(const std::vector<SheetSearchIndex::Hit> &hits);
    void writeBatch(int total);
    void setIndexing(bool indexing, double progress);

    AppDatabase &m_database;
    SheetLibrary &m_library;
    QString m_query;
    // Counts the searches asked for; an answer is shown only when it is to the latest.
    quint64 m_searches = 0;
    std::vector<Row> m_rows;
    bool m_indexing = false;
    bool m_catchingUp = false;
    bool m_catchUpAgain = false;
    double m_indexProgress = 0;
    QTimer m_refresh;
};
