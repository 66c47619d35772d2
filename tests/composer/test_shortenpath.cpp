// How paths are shortened for the window title and the recent-files menu.

#include "MainFrm.h"

#include <QtTest>

class TestShortenPath : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this first and then calls shorten() once for each row added here.
    void shorten_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        // The component that crosses 40 characters stays, the rest up to the
        // file name becomes "...\".
        QTest::newRow("61 characters") << "C:\\Documents and Settings\\user\\My Documents\\pictures\\show.kmf"
                                       << "C:\\Documents and Settings\\user\\My Documents\\...\\show.kmf";
        // Only the last folder crosses the limit and nothing is left out.
        QTest::newRow("46 characters, nothing left out") << "D:\\projects\\wall\\media\\holiday-photos-2009.kmf"
                                                         << "D:\\projects\\wall\\media\\holiday-photos-2009.kmf";
        QTest::newRow("exactly 40 characters") << "C:\\abcdefgh\\ijklmnop\\qrstuvwx\\yz0123.kmf"
                                               << "C:\\abcdefgh\\ijklmnop\\qrstuvwx\\yz0123.kmf";
        QTest::newRow("41 characters, last folder crosses") << "C:\\abcdefgh\\ijklmnop\\qrstuvwxy\\z01234.kmf"
                                                            << "C:\\abcdefgh\\ijklmnop\\qrstuvwxy\\z01234.kmf";
        QTest::newRow("43 characters, one left out") << "C:\\abcdefghijklmnopqrstuvwxyz0123\\x\\y\\f.kmf"
                                                     << "C:\\abcdefghijklmnopqrstuvwxyz0123\\x\\...\\f.kmf";
        QTest::newRow("short") << "C:\\a.kmf" << "C:\\a.kmf";
        QTest::newRow("empty") << "" << "";
        // 51 characters, but without a folder there is nothing to replace by dots.
        QTest::newRow("one long component")
            << "a-very-long-file-name-without-any-folder-at-all.kmf"
            << "a-very-long-file-name-without-any-folder-at-all.kmf";
        // The name has 37 characters; the backslashes take the path past 40, and the name comes
        // back without them.
        QTest::newRow("one component among backslashes")
            << "\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\long-name-inside-backslashes-here.kmf\\\\"
            << "long-name-inside-backslashes-here.kmf";
        // 45 is past the limit, yet with no component to keep the input comes back as it is, not
        // empty.
        QTest::newRow("no components") << QString(45, '\\') << QString(45, '\\');
        // The name's 52 characters are past the limit already, so C: is the component that crosses
        // it and stays, while folder goes. The name itself is not cut.
        QTest::newRow("file name alone too long")
            << "C:\\folder\\a-file-name-that-is-longer-than-forty-characters.kmf"
            << "C:\\...\\a-file-name-that-is-longer-than-forty-characters.kmf";
        QTest::newRow("empty components dropped") << "C:\\\\Documents and Settings\\\\user\\My Documents\\pictures\\show.kmf"
                                                  << "C:\\Documents and Settings\\user\\My Documents\\...\\show.kmf";
        // Paths of this system split at the slash and keep their root.
        QTest::newRow("slash path") << "/home/user/pictures/holidays/2009/summer/show.kmf"
                                    << "/home/user/pictures/holidays/2009/.../show.kmf";
    }
    void shorten()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(ShortenPath(path), expected);
    }
};

QTEST_APPLESS_MAIN(TestShortenPath)
#include "test_shortenpath.moc"
