/*
 * Turns an import preview into the lists a dialog shows and hands back one answer through a
 * future. The constructor builds all rows at once, so only the switch for newer sheets changes
 * afterwards. Accepting, dismissing and destroying the request all end in finish(), where the
 * first answer wins.
 */
#include "screens/home/import_preview_request.h"

#include <QVariantMap>
#include <map>

namespace {

QString athleteName(const ImportPreview::Sheet &sheet)
{
    // Trimming drops the joining blank when one part is missing: "Rossi" with no first name stays
    // "Rossi". With both empty the placeholder stands in, so nameless sheets fall into one group.
    const QString name = (sheet.surname + QLatin1Char(' ') + sheet.firstName).trimmed();
    return name.isEmpty() ? QStringLiteral("Atleta senza nome") : name;
}

QString dateText(const ImportPreview::Sheet &sheet)
{
    return sheet.sheetDate.isEmpty() ? QStringLiteral("Senza data") : sheet.sheetDate;
}

QString count(int number, const char *one, const char *many)
{
    return QString::number(number) + QLatin1Char(' ') + QString::fromUtf8(number == 1 ? one : many);
}

} // namespace

ImportPreviewRequest::ImportPreviewRequest(const ImportPreview &preview, QObject *parent)
    : QObject(parent)
    , m_additionCount(int(preview.additions.size()))
    , m_alreadyPresent(preview.alreadyPresent)
{
    m_answer.start();
    // Grouped as the coach tells athletes apart: by name, whatever the case or blanks, in the
    // order the backup first names them.
    std::map<QString, qsizetype> groupOf;
    QList<QVariantList> sheetsOf;
    for (const ImportPreview::Sheet &sheet : preview.additions) {
        const QString key = athleteName(sheet).toCaseFolded().simplified();
        // The size before appending is the index of the next athlete row, and emplace keeps an
        // earlier entry. "Rossi Anna", "Bianchi Ugo", "rossi  anna" thus go to rows 0, 1, 0.
        auto [group, added] = groupOf.emplace(key, m_athletes.size());
        if (added) {
            m_athletes.append(QVariantMap { { QStringLiteral("name"), athleteName(sheet) } });
            sheetsOf.append(QVariantList());
        }
        sheetsOf[group->second].append(QVariantMap { { QStringLiteral("date"), dateText(sheet) },
            { QStringLiteral("author"), sheet.author }, { QStringLiteral("imported"), sheet.imported } });
    }
    // A map inside a QVariant is read as a copy, so each one is taken out, completed and stored
    // back.
    for (qsizetype i = 0; i < m_athletes.size(); ++i) {
        QVariantMap athlete = m_athletes[i].toMap();
        athlete.insert(QStringLiteral("sheets"), sheetsOf[i]);
        m_athletes[i] = athlete;
    }
    for (const ImportPreview::Sheet &sheet : preview.newer) {
        m_newer.append(QVariantMap { { QStringLiteral("name"), athleteName(sheet) },
            { QStringLiteral("date"), dateText(sheet) }, { QStringLiteral("author"), sheet.author },
            { QStringLiteral("changedAt"), sheet.changedAt } });
    }
}

ImportPreviewRequest::~ImportPreviewRequest()
{
    // A promise destroyed unfinished would cancel its future, leaving a waiting continuation no
    // result to read.
    finish(std::nullopt);
}

QString ImportPreviewRequest::summary() const
{
    return count(m_additionCount, "scheda da aggiungere", "schede da aggiungere") + QStringLiteral(" · ")
        + count(m_alreadyPresent, "già presente", "già presenti");
}

void ImportPreviewRequest::setReplaceNewer(bool replace)
{
    if (replace == m_replaceNewer)
        return;
    m_replaceNewer = replace;
    emit replaceNewerChanged();
}

void ImportPreviewRequest::accept()
{
    // False still means the import goes ahead, with the additions alone.
    finish(m_replaceNewer && !m_newer.isEmpty());
}

void ImportPreviewRequest::dismiss()
{
    finish(std::nullopt);
}

void ImportPreviewRequest::finish(std::optional<bool> answer)
{
    if (m_done)
        return;
    // Set before the result goes out, because a continuation can run inside finish() and call back
    // here.
    m_done = true;
    m_answer.addResult(answer);
    m_answer.finish();
}
