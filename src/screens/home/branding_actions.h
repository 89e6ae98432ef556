#pragma once

#include <QFuture>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class FileDialogs;
class RootSettings;
class Router;

// The organization name and logo, edited from the home screen's bar. Both hand the new
// branding to the root, which shows it at once and stores it.
class BrandingActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")

public:
    BrandingActions(RootSettings &app, FileDialogs &fileDialogs, Router &router, QObject *parent = nullptr);

    QFuture<void> changeOrganization();
    QFuture<void> changeLogo();

    // Entry points for QML.
    Q_INVOKABLE void editOrganization() { changeOrganization(); }
    Q_INVOKABLE void pickLogo() { changeLogo(); }

private:
    RootSettings &m_app;
    FileDialogs &m_fileDialogs;
    Router &m_router;
};
