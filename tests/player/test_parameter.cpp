/*
 * Feeds single "parameter" elements to kelParameter::LoadFromXml() and checks the values its
 * getters return. Each table row holds only the attribute text; the test puts it into a tiny
 * document, parses that and passes the element on. A load is expected to return true even when a
 * value is wrong, because wrong values fall back to defaults. Some attributes do that with a
 * warning, so the later tests capture the log before loading and compare it as well. No state is
 * shared between rows, since each builds its own object.
 */
#include <QDomDocument>
#include <QtTest>

#include "kellogcapture.h"
#include "kelparameter.h"

// The display switches read from the "parameter" element of a package.
class tst_Parameter : public QObject
{
    Q_OBJECT
private slots:
    // Nothing is loaded here, so these values come from the constructor alone.
    // nullElementGivesDefaults() checks that a load without an element leads back to them.
    void defaults()
    {
        kelParameter parameter;
        QCOMPARE(parameter.GetThumbnailRowCount(), 3);
        QCOMPARE(parameter.GetHideCursor(), false);
        QCOMPARE(parameter.GetHideCloseButton(), false);
    }

    // The row count is accepted from 1 to 4; anything else gives 3. The two switches turn on only
    // for the exact text "true". This test looks at values only and does not check the log.
    void fromElement_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("hideCursor");
        QTest::addColumn<bool>("hideClose");

        QTest::newRow("absent") << "" << 3 << false << false;
        // 0 and 5 are the nearest values outside the range. They are replaced by the default, not
        // moved to the nearest limit: 5 gives 3, not 4.
        QTest::newRow("rows 0") << "thumbnailrowcount=\"0\"" << 3 << false << false;
        QTest::newRow("rows 5") << "thumbnailrowcount=\"5\"" << 3 << false << false;
        QTest::newRow("rows -1") << "thumbnailrowcount=\"-1\"" << 3 << false << false;
        QTest::newRow("rows abc") << "thumbnailrowcount=\"abc\"" << 3 << false << false;
        QTest::newRow("rows empty") << "thumbnailrowcount=\"\"" << 3 << false << false;
        QTest::newRow("rows 2.5") << "thumbnailrowcount=\"2.5\"" << 3 << false << false;
        // Only decimal digits are read, so a hexadecimal prefix makes the value invalid instead of
        // giving 2.
        QTest::newRow("rows 0x2") << "thumbnailrowcount=\"0x2\"" << 3 << false << false;
        QTest::newRow("rows 1") << "thumbnailrowcount=\"1\"" << 1 << false << false;
        QTest::newRow("rows 2") << "thumbnailrowcount=\"2\"" << 2 << false << false;
        QTest::newRow("rows 3") << "thumbnailrowcount=\"3\"" << 3 << false << false;
        QTest::newRow("rows 4") << "thumbnailrowcount=\"4\"" << 4 << false << false;
        // Too large for a 32-bit int. It must end as the default and not wrap round to some number
        // that might fall within the range.
        QTest::newRow("rows huge") << "thumbnailrowcount=\"99999999999\"" << 3 << false << false;
        QTest::newRow("cursor true") << "hidecursor=\"true\"" << 3 << true << false;
        // Letter case and surrounding space both matter: True, TRUE and " true" all leave the
        // cursor visible.
        QTest::newRow("cursor True") << "hidecursor=\"True\"" << 3 << false << false;
        QTest::newRow("cursor TRUE") << "hidecursor=\"TRUE\"" << 3 << false << false;
        QTest::newRow("cursor 1") << "hidecursor=\"1\"" << 3 << false << false;
        QTest::newRow("cursor space") << "hidecursor=\" true\"" << 3 << false << false;
        QTest::newRow("close true") << "hideclosebutton=\"true\"" << 3 << false << true;
        QTest::newRow("close yes") << "hideclosebutton=\"yes\"" << 3 << false << false;
        QTest::newRow("all") << "thumbnailrowcount=\"4\" hidecursor=\"true\" hideclosebutton=\"true\"" << 4 << true << true;
        // XML attribute names are case-sensitive, so these two count as absent and the defaults
        // stay.
        QTest::newRow("other case names") << "ThumbnailRowCount=\"1\" HideCursor=\"true\"" << 3 << false << false;
    }

    void fromElement()
    {
        QFETCH(QString, attributes);
        QFETCH(int, rows);
        QFETCH(bool, hideCursor);
        QFETCH(bool, hideClose);

        QDomDocument document;
        // The parse is checked first, so that a mistake in a row's attribute text shows up here
        // and not as a wrong value further down.
        QVERIFY(document.setContent(QString("<config><parameter %1/></config>").arg(attributes), true));
        kelParameter parameter;
        // True is expected for the invalid rows as well: a bad attribute does not make the load
        // fail.
        QVERIFY(parameter.LoadFromXml(document.documentElement().firstChildElement("parameter")));
        QCOMPARE(parameter.GetThumbnailRowCount(), rows);
        QCOMPARE(parameter.GetHideCursor(), hideCursor);
        QCOMPARE(parameter.GetHideCloseButton(), hideClose);
    }

    // The slideshow's attributes and the idle cursor: a package without them
    // keeps today's show (3 s, no loop, never by itself); a wrong value falls
    // back to the default with one warning that names the attribute.
    void slideshowAndCursor_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("idle");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("warned"); // the attribute named by the one warning

        // The table column is an int, so the enum values are converted once here and the getter's
        // result is converted again in the comparison.
        const int shown = kelParameter::CursorShown, idleCursor = kelParameter::CursorHiddenWhenIdle;
        QTest::newRow("absent") << "" << 3 << false << 0 << shown << "";
        QTest::newRow("interval 1") << "slideshowinterval=\"1\"" << 1 << false << 0 << shown << "";
        QTest::newRow("interval 3600") << "slideshowinterval=\"3600\"" << 3600 << false << 0 << shown << "";
        // The interval runs from 1 to 3600 seconds, both included. 0 and 3601 lie just outside,
        // and both give 3 with a warning.
        QTest::newRow("interval 0") << "slideshowinterval=\"0\"" << 3 << false << 0 << shown << "slideshowinterval";
        QTest::newRow("interval 3601") << "slideshowinterval=\"3601\"" << 3 << false << 0 << shown << "slideshowinterval";
        QTest::newRow("interval 2.5") << "slideshowinterval=\"2.5\"" << 3 << false << 0 << shown << "slideshowinterval";
        // An attribute that is present but empty counts as wrong and warns, unlike one that is
        // absent.
        QTest::newRow("interval empty") << "slideshowinterval=\"\"" << 3 << false << 0 << shown << "slideshowinterval";
        QTest::newRow("interval huge") << "slideshowinterval=\"99999999999\"" << 3 << false << 0 << shown
                                       << "slideshowinterval";
        QTest::newRow("loop true") << "slideshowloop=\"true\"" << 3 << true << 0 << shown << "";
        QTest::newRow("loop false") << "slideshowloop=\"false\"" << 3 << false << 0 << shown << "";
        // Unlike hidecursor, this switch knows "true" and "false" and complains about any other
        // word shown here.
        QTest::newRow("loop yes") << "slideshowloop=\"yes\"" << 3 << false << 0 << shown << "slideshowloop";
        // 0 is a valid value that equals the default, so it must not warn; -5 gives the same 0,
        // but with a warning.
        QTest::newRow("idle 0") << "idleslideshow=\"0\"" << 3 << false << 0 << shown << "";
        QTest::newRow("idle 60") << "idleslideshow=\"60\"" << 3 << false << 60 << shown << "";
        QTest::newRow("idle -5") << "idleslideshow=\"-5\"" << 3 << false << 0 << shown << "idleslideshow";
        QTest::newRow("idle words") << "idleslideshow=\"a minute\"" << 3 << false << 0 << shown << "idleslideshow";
        QTest::newRow("cursor idle") << "hidecursor=\"idle\"" << 3 << false << 0 << idleCursor << "";
        // The wrong letter case falls back to the shown cursor without a warning, so a typing
        // error in hidecursor leaves no trace in the log.
        QTest::newRow("cursor Idle") << "hidecursor=\"Idle\"" << 3 << false << 0 << shown << "";
        QTest::newRow("all") << "slideshowinterval=\"10\" slideshowloop=\"true\" idleslideshow=\"120\" hidecursor=\"idle\""
                             << 10 << true << 120 << idleCursor << "";
    }

    void slideshowAndCursor()
    {
        QFETCH(QString, attributes);
        QFETCH(int, seconds);
        QFETCH(bool, loop);
        QFETCH(int, idle);
        QFETCH(int, cursor);
        QFETCH(QString, warned);

        QDomDocument document;
        QVERIFY(document.setContent(QString("<config><parameter %1/></config>").arg(attributes), true));
        kelLogCapture log;
        kelParameter parameter;
        QVERIFY(parameter.LoadFromXml(document.documentElement().firstChildElement("parameter")));
        QCOMPARE(parameter.GetSlideshowSeconds(), seconds);
        QCOMPARE(parameter.GetSlideshowLoop(), loop);
        QCOMPARE(parameter.GetIdleSlideshowSeconds(), idle);
        QCOMPARE(int(parameter.GetCursorMode()), cursor);
        // Holds for the idle rows too: a cursor hidden only when idle must not be reported as
        // hidden all the time.
        QCOMPARE(parameter.GetHideCursor(), false);
        const QStringList warnings = log.Messages("WARN");
        // The count is checked before warnings[0] is read, so the index below is valid whenever a
        // warning is expected.
        QCOMPARE(warnings.size(), warned.isEmpty() ? 0 : 1);
        if (!warned.isEmpty())
            QVERIFY2(warnings[0].startsWith("Invalid " + warned + " "), qPrintable(warnings[0]));
    }

    // How videos play: with their sound and whole unless the package says
    // otherwise; a wrong value keeps the default with one warning.
    void videoAttributes_data()
    {
        // The defaults are sound on and 0 for the longest play time, which means that a video is
        // played whole.
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<int>("maxSeconds");
        QTest::addColumn<QString>("warned");
        QTest::newRow("absent") << "" << true << 0 << "";
        QTest::newRow("sound false") << "videosound=\"false\"" << false << 0 << "";
        QTest::newRow("sound true") << "videosound=\"true\"" << true << 0 << "";
        // "no" does not mute the video. Only the exact text "false" does, and the rows with other
        // words keep the sound and warn.
        QTest::newRow("sound no") << "videosound=\"no\"" << true << 0 << "videosound";
        QTest::newRow("sound False") << "videosound=\"False\"" << true << 0 << "videosound";
        QTest::newRow("max 30") << "videomaxseconds=\"30\"" << true << 30 << "";
        // 0 may be written out and is the same as leaving the attribute away, so no warning is
        // expected.
        QTest::newRow("max 0") << "videomaxseconds=\"0\"" << true << 0 << "";
        QTest::newRow("max -1") << "videomaxseconds=\"-1\"" << true << 0 << "videomaxseconds";
        // One second more than a day. It is refused and becomes 0, so the video plays whole; it is
        // not cut down to an allowed maximum.
        QTest::newRow("max 86401") << "videomaxseconds=\"86401\"" << true << 0 << "videomaxseconds";
        QTest::newRow("max words") << "videomaxseconds=\"half a minute\"" << true << 0 << "videomaxseconds";
        QTest::newRow("both") << "videosound=\"false\" videomaxseconds=\"12\"" << false << 12 << "";
    }
    void videoAttributes()
    {
        QFETCH(QString, attributes);
        QFETCH(bool, sound);
        QFETCH(int, maxSeconds);
        QFETCH(QString, warned);
        QDomDocument document;
        QVERIFY(document.setContent(QString("<config><parameter %1/></config>").arg(attributes), true));
        kelLogCapture log;
        kelParameter parameter;
        QVERIFY(parameter.LoadFromXml(document.documentElement().firstChildElement("parameter")));
        QCOMPARE(parameter.GetVideoSound(), sound);
        QCOMPARE(parameter.GetVideoMaxSeconds(), maxSeconds);
        const QStringList warnings = log.Messages("WARN");
        QCOMPARE(warnings.size(), warned.isEmpty() ? 0 : 1);
        if (!warned.isEmpty())
            QVERIFY2(warnings[0].startsWith("Invalid " + warned + " "), qPrintable(warnings[0]));
        // Without an element: the defaults.
        QVERIFY(parameter.LoadFromXml(QDomElement()));
        // The same object is loaded a second time, with a null element. After the "both" row it
        // held no sound and 12 seconds, so the second load must reset each value and not just
        // leave it alone.
        QCOMPARE(parameter.GetVideoSound(), true);
        QCOMPARE(parameter.GetVideoMaxSeconds(), 0);
    }

    // Opening hours: a package without them, or with a blank field, runs at all
    // hours; one that does not read does too, with one warning naming it.
    void schedule_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<bool>("alwaysOpen");
        QTest::addColumn<QString>("warning"); // the one warning's text, or empty

        QTest::newRow("absent") << "" << true << "";
        // A field with nothing but spaces is treated as not filled in, so there is no warning.
        QTest::newRow("blank") << "schedule=\"  \"" << true << "";
        QTest::newRow("hours") << "schedule=\"Mon-Fri 08:00-18:00; Sat 10:00-14:00\"" << false << "";
        // The warning quotes the whole value and then the part that was not understood. "8-18" has
        // no colon and is reported as an unknown day, not as a bad time.
        QTest::newRow("bad hours") << "schedule=\"Mon-Fri 8-18\"" << true
                                   << "Invalid schedule \"Mon-Fri 8-18\" (unknown day \"8-18\"); "
                                      "the wall stays on at all hours.";
        // The second attribute is valid, so it must not add a warning of its own to the one about
        // the schedule.
        QTest::newRow("bad day") << "schedule=\"Lun 08:00-18:00\" idleslideshow=\"30\"" << true
                                 << "Invalid schedule \"Lun 08:00-18:00\" (unknown day \"Lun\"); "
                                    "the wall stays on at all hours.";
        // The day is just as wrong as in the row above, but the capital S makes it another
        // attribute. It is never read, so nothing is logged.
        QTest::newRow("other case name") << "Schedule=\"Lun 08:00-18:00\"" << true << "";
    }

    void schedule()
    {
        QFETCH(QString, attributes);
        QFETCH(bool, alwaysOpen);
        QFETCH(QString, warning);

        QDomDocument document;
        QVERIFY(document.setContent(QString("<config><parameter %1/></config>").arg(attributes), true));
        kelLogCapture log;
        kelParameter parameter;
        QVERIFY(parameter.LoadFromXml(document.documentElement().firstChildElement("parameter")));
        QCOMPARE(parameter.GetSchedule().IsAlwaysOpen(), alwaysOpen);
        const QStringList warnings = log.Messages("WARN");
        // Comparing the whole list checks the number of warnings and their full wording in one
        // step.
        QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    }

    // A package without a "parameter" element hands over a null element.
    void nullElementGivesDefaults()
    {
        kelParameter parameter;
        QDomDocument document;
        // Both values differ from the defaults on purpose. If the second load did nothing, the row
        // count would stay 1 and the cursor hidden, and the checks after it would fail.
        QVERIFY(document.setContent(QString("<config><parameter thumbnailrowcount=\"1\" hidecursor=\"true\"/></config>")));
        parameter.LoadFromXml(document.documentElement().firstChildElement("parameter"));
        QCOMPARE(parameter.GetThumbnailRowCount(), 1);
        QVERIFY(parameter.LoadFromXml(QDomElement()));
        QCOMPARE(parameter.GetThumbnailRowCount(), 3);
        QCOMPARE(parameter.GetHideCursor(), false);
    }
};

QTEST_GUILESS_MAIN(tst_Parameter)
#include "test_parameter.moc"
