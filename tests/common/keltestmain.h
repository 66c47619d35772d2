#ifndef KELTESTMAIN_H
#define KELTESTMAIN_H

#include <QApplication>
#include <QtTest>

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

#endif // KELTESTMAIN_H
