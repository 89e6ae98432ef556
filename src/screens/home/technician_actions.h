#pragma once

#include "repositories/technician_repository.h"

#include <QFuture>
#include <QObject>
#include <functional>
#include <QtQml/qqmlregistration.h>

class AppDatabase;
class HomeScreenState;
class Router;

// The start-up sequence: the technician who signs new sheets is read, asked for when missing,
// then the list loads.
class TechnicianActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")

public:
    TechnicianActions(
        AppDatabase &database, HomeScreenState &sheets, Router &router, QObject *parent = nullptr);

    QFuture<void> start();
    // The start's recovery of a damaged database (see RestorePageState::offerRecoveryAtStart):
    // `recover(false)` runs before the technician is read, `recover(true)` once the home screen
    // is filled; when that one sets the database aside, the technician is read and the list
    // loaded again, from the snapshot restored or the new database.
    using Recovery = std::function<QFuture<bool>(bool everyPage)>;
    void recoverWith(Recovery recover) { m_recover = std::move(recover); }

    // Entry point for QML, once the home screen is shown.
    Q_INVOKABLE void initialize() { start(); }

private:
    // Loads the list; then, unless a failed save has already said why, tells the coach when
    // nothing can be stored, before the first edit is lost to it.
    QFuture<void> loadList(bool checkWrites);
    QFuture<void> readTechnician();

    AppDatabase &m_database;
    TechnicianRepository m_repository;
    HomeScreenState &m_sheets;
    Router &m_router;
    Recovery m_recover;
};
