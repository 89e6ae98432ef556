#include "fuzz_support.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

namespace Fuzz {

void startApplication(bool gui)
{
    static int argc = 1;
    static char name[] = "velmora-fuzz";
    static char *argv[] = { name, nullptr };
    // Dates are read on the same wall clock in every run.
    qputenv("TZ", "Europe/Rome");
    if (gui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    } else {
        new QCoreApplication(argc, argv);
    }
}

void fail(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

} // namespace Fuzz
