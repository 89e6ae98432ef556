/*
 * Lets the user replace the organization name or the logo, one at a time. Each action waits for an
 * answer, then hands changeBranding a copy of the current branding with that part replaced. Giving
 * up leaves the branding as it was.
 */
#include "screens/home/home_branding_actions.h"

#include "models/text_rules.h"
#include "platform/async.h"
#include "platform/file_dialogs.h"
#include "screens/home/home_screen.h"
#include "screens/page_requests.h"
#include "screens/sheet_photo_provider.h"

HomeBrandingActions::HomeBrandingActions(HomeScreenState &home)
    : m_home(home)
{ }

QFuture<void> HomeBrandingActions::editOrganization()
{
    HomeScreenState *home = &m_home;
    // The screen is the parent, so a request still unanswered when it closes is freed with it; an
    // answered one frees itself through deleteLater.
    auto *request = new TextInputRequest(home->app().branding().organization(), home);
    emit home->organizationRequested(request);
    return Async::on(home, request->result()).then([home, request](const std::optional<QString> &name) {
        request->deleteLater();
        // The branding is read after the answer, so a logo changed meanwhile is kept. A name of
        // spaces alone counts as an answer and arrives as empty text.
        if (name)
            home->app().changeBranding(home->app().branding().copyWith(TextRules::trim(*name)));
    });
}

QFuture<void> HomeBrandingActions::pickLogo()
{
    HomeScreenState *home = &m_home;
    return Async::on(home, home->m_services.fileDialogs.openFile(QString(), readableImageFilter()))
        .then([home](const std::optional<QByteArray> &bytes) {
            // An empty file ends as quietly as no choice, before the check that shows a message.
            if (!bytes || bytes->isEmpty())
                return;
            // Stored, a logo that cannot be drawn would leave the editor and every report page
            // with an empty space where the organization's logo belongs.
            if (!isReadableImage(*bytes)) {
                emit home->messageRequested(
                    QStringLiteral("Logo non cambiato: il file scelto non è un\u2019immagine leggibile"));
                return;
            }
            home->app().changeBranding(home->app().branding().copyWith(std::nullopt, *bytes));
        })
        .onFailed([home](const std::exception &error) {
            emit home->messageRequested(
                QStringLiteral("Logo non cambiato: impossibile leggere il file scelto (%1)")
                    .arg(QString::fromUtf8(error.what())));
        });
}
