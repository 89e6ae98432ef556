#pragma once

#include "backup/import_preview.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The preview of an import in a modal dialog: the sheets to add grouped by athlete, how many
// are already present, and the sheets changed later elsewhere, which the switch brings across.
// "Importa" answers whether to bring them; "Annulla", a dismissal or the request destroyed
// unanswered answer none.
class ImportPreviewRequest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the screens")
    // [{ name, sheets: [{ date, author, imported }] }], athletes and their sheets in order.
    Q_PROPERTY(QVariantList athletes READ athletes CONSTANT)
    // [{ name, date, author, changedAt }]
    Q_PROPERTY(QVariantList newer READ newer CONSTANT)
    Q_PROPERTY(int additionCount READ additionCount CONSTANT)
    Q_PROPERTY(int alreadyPresent READ alreadyPresent CONSTANT)
    // "3 schede da aggiungere · 2 già presenti"
    Q_PROPERTY(QString summary READ summary CONSTANT)
    Q_PROPERTY(bool replaceNewer READ replaceNewer WRITE setReplaceNewer NOTIFY replaceNewerChanged)

public:
    explicit ImportPreviewRequest(const ImportPreview &preview, QObject *parent = nullptr);
    ~ImportPreviewRequest() override;

    QVariantList athletes() const { return m_athletes; }
    QVariantList newer() const { return m_newer; }
    int additionCount() const { return m_additionCount; }
    int alreadyPresent() const { return m_alreadyPresent; }
    QString summary() const;
    bool replaceNewer() const { return m_replaceNewer; }
    void setReplaceNewer(bool replace);

    // None when cancelled, or whether the newer sheets are brought across.
    QFuture<std::optional<bool>> answer() { return m_answer.future(); }
    Q_INVOKABLE void accept();
    Q_INVOKABLE void dismiss();

signals:
    void replaceNewerChanged();

private:
    void finish(std::optional<bool> answer);

    QVariantList m_athletes;
    QVariantList m_newer;
    int m_additionCount = 0;
    int m_alreadyPresent = 0;
    bool m_replaceNewer = false;
    QPromise<std::optional<bool>> m_answer;
    bool m_done = false;
};
