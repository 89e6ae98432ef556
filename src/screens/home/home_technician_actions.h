#pragma once

#include <QFuture>

class HomeScreenState;

// The start-up sequence: the technician is read, asked for when missing, then the list loads.
class HomeTechnicianActions
{
public:
    explicit HomeTechnicianActions(HomeScreenState &home);
    QFuture<void> initialize();

private:
    static QFuture<void> loadList(HomeScreenState *home, bool checkWrites);

    HomeScreenState &m_home;
};
