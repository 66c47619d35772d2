#ifndef KELTESTMAIN_H
#define KELTESTMAIN_H

#include "kelsmalldisk.h"

#include <QApplication>
#include <QtTest>

#include <cstdio>

// A QtTest main for tests that need a widget application (fonts, dialogs)
// but no real screen: the offscreen platform, unless the test asks for X.
#define KEL_TEST_OFFSCREEN_MAIN(TestClass)                                                                   \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                             \
        QApplication app(argc, argv);                                                                        \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

// A QtTest main (widgets, the test's X display) for tests that mount small
// disks of their own (kelSmallDisk): the mount namespace is made before any
// thread exists. Without root the tests that need a disk say so and fail.
#define KEL_TEST_PRIVATE_MOUNTS_MAIN(TestClass)                                                              \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        QString why;                                                                                         \
        if (!kelSmallDisk::PrivateMounts(&why))                                                              \
            fprintf(stderr, "No mounts of this test's own: %s\n", qPrintable(why));                          \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestClass test;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

#endif // KELTESTMAIN_H
