#include <QDomDocument>
#include <QtTest>

#include "kelparameter.h"

// The display switches read from the "parameter" element of a package.
class tst_Parameter : public QObject
{
    Q_OBJECT
private slots:
    void defaults()
    {
        kelParameter parameter;
        QCOMPARE(parameter.GetThumbnailRowCount(), 3);
        QCOMPARE(parameter.GetHideCursor(), false);
        QCOMPARE(parameter.GetHideCloseButton(), false);
    }

    void fromElement_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("hideCursor");
        QTest::addColumn<bool>("hideClose");

        QTest::newRow("absent") << "" << 3 << false << false;
        QTest::newRow("rows 0") << "thumbnailrowcount=\"0\"" << 3 << false << false;
        QTest::newRow("rows 5") << "thumbnailrowcount=\"5\"" << 3 << false << false;
        QTest::newRow("rows -1") << "thumbnailrowcount=\"-1\"" << 3 << false << false;
        QTest::newRow("rows abc") << "thumbnailrowcount=\"abc\"" << 3 << false << false;
        QTest::newRow("rows empty") << "thumbnailrowcount=\"\"" << 3 << false << false;
        QTest::newRow("rows 2.5") << "thumbnailrowcount=\"2.5\"" << 3 << false << false;
        QTest::newRow("rows 0x2") << "thumbnailrowcount=\"0x2\"" << 3 << false << false;
        QTest::newRow("rows 1") << "thumbnailrowcount=\"1\"" << 1 << false << false;
        QTest::newRow("rows 2") << "thumbnailrowcount=\"2\"" << 2 << false << false;
        QTest::newRow("rows 3") << "thumbnailrowcount=\"3\"" << 3 << false << false;
        QTest::newRow("rows 4") << "thumbnailrowcount=\"4\"" << 4 << false << false;
        QTest::newRow("rows huge") << "thumbnailrowcount=\"99999999999\"" << 3 << false << false;
        QTest::newRow("cursor true") << "hidecursor=\"true\"" << 3 << true << false;
        QTest::newRow("cursor True") << "hidecursor=\"True\"" << 3 << false << false;
        QTest::newRow("cursor TRUE") << "hidecursor=\"TRUE\"" << 3 << false << false;
        QTest::newRow("cursor 1") << "hidecursor=\"1\"" << 3 << false << false;
        QTest::newRow("cursor space") << "hidecursor=\" true\"" << 3 << false << false;
        QTest::newRow("close true") << "hideclosebutton=\"true\"" << 3 << false << true;
        QTest::newRow("close yes") << "hideclosebutton=\"yes\"" << 3 << false << false;
        QTest::newRow("all") << "thumbnailrowcount=\"4\" hidecursor=\"true\" hideclosebutton=\"true\"" << 4 << true << true;
        QTest::newRow("other case names") << "ThumbnailRowCount=\"1\" HideCursor=\"true\"" << 3 << false << false;
    }

    void fromElement()
    {
        QFETCH(QString, attributes);
        QFETCH(int, rows);
        QFETCH(bool, hideCursor);
        QFETCH(bool, hideClose);

        QDomDocument document;
        QVERIFY(document.setContent(QString("<config><parameter %1/></config>").arg(attributes), true));
        kelParameter parameter;
        QVERIFY(parameter.LoadFromXml(document.documentElement().firstChildElement("parameter")));
        QCOMPARE(parameter.GetThumbnailRowCount(), rows);
        QCOMPARE(parameter.GetHideCursor(), hideCursor);
        QCOMPARE(parameter.GetHideCloseButton(), hideClose);
    }

    // A package without a "parameter" element hands over a null element.
    void nullElementGivesDefaults()
    {
        kelParameter parameter;
        QDomDocument document;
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
