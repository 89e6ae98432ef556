/*
 * Defines only construction and destruction; the requests are signals.
 */
#include "app/router.h"

Router::Router(QObject *parent)
    : QObject(parent)
{ }

Router::~Router() = default;
