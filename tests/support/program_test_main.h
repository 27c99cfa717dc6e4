// The main of a test that drives the program's components: the
// application object with the program's title, then the test class.
#pragma once

#include "application.h"

#include <QTest>
#include <gst/gst.h>

#define SONARIUM_PROGRAM_TEST_MAIN(TestClass)                              \
    int main(int argc, char** argv)                                        \
    {                                                                      \
        sonarium::vcl::TApplication app(argc, argv);                      \
        app.SetTitle(QStringLiteral("Velmoraz - Sonarium"));               \
        gst_init(nullptr, nullptr);                                        \
        TestClass test;                                                    \
        return QTest::qExec(&test, argc, argv);                            \
    }
