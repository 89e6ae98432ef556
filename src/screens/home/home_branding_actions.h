#pragma once

#include <QFuture>

class HomeScreenState;

// The organization name and logo, edited from the home screen's bar. Both hand the new
// branding to the root, which shows it at once and stores it.
class HomeBrandingActions
{
public:
    explicit HomeBrandingActions(HomeScreenState &home);
    QFuture<void> editOrganization();
    QFuture<void> pickLogo();

private:
    HomeScreenState &m_home;
};
