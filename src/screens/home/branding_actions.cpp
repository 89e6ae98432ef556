/*
 * Changes the organization's name or logo by asking the user, then handing a modified copy of the
 * current branding to the root settings. Both methods return at once with a future, and the change
 * is made in its continuation.
 */
#include "screens/home/branding_actions.h"

#include "app/router.h"
#include "models/text_rules.h"
#include "platform/async.h"
#include "platform/file_dialogs.h"
#include "screens/page_requests.h"
#include "screens/root_settings.h"
#include "screens/sheet_photo_provider.h"

BrandingActions::BrandingActions(RootSettings &app, FileDialogs &fileDialogs, Router &router, QObject *parent)
    : QObject(parent)
    , m_app(app)
    , m_fileDialogs(fileDialogs)
    , m_router(router)
{ }

QFuture<void> BrandingActions::changeOrganization()
{
    // Parented to this, so the request is freed even if the continuation that deletes it never
    // runs.
    auto *request = new TextInputRequest(m_app.branding().organization(), this);
    emit m_router.organizationRequested(request);
    return Async::on(this, request->result()).then([this, request](const std::optional<QString> &name) {
        request->deleteLater();
        // No value leaves the branding alone, while a name of only spaces is trimmed to an empty
        // one and still passed on.
        if (name)
            m_app.changeBranding(m_app.branding().copyWith(TextRules::trim(*name)));
    });
}

QFuture<void> BrandingActions::changeLogo()
{
    return Async::on(this, m_fileDialogs.openFile(QString(), readableImageFilter()))
        .then([this](const std::optional<QByteArray> &bytes) {
            // No file or an empty one ends here without a message.
            if (!bytes || bytes->isEmpty())
                return;
            // Stored, a logo that cannot be drawn would leave the editor and every report page
            // with an empty space where the organization's logo belongs.
            if (!isReadableImage(*bytes)) {
                emit m_router.messageRequested(
                    QStringLiteral("Logo non cambiato: il file scelto non è un\u2019immagine leggibile"));
                return;
            }
            // The first argument is the name; nullopt supplies none, so only the logo is given.
            m_app.changeBranding(m_app.branding().copyWith(std::nullopt, *bytes));
        })
        .onFailed([this](const std::exception &error) {
            // Attached after then(), so it reports a failed read as well as an exception thrown
            // while the logo is applied.
            emit m_router.messageRequested(
                QStringLiteral("Logo non cambiato: impossibile leggere il file scelto (%1)")
                    .arg(QString::fromUtf8(error.what())));
        });
}
