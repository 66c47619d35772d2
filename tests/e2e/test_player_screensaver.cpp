#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QMutex>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>
#include <csignal>

#include "kelplayerprocess.h"
#include "kelplayersandbox.h"
#include "keltestxsaver.h"

// A desktop's screen saver service as the player meets it on the session bus:
// it hands out cookies, takes them back, and drops the inhibitions of a
// caller whose bus connection goes away (as desktops do). It lives in a
// thread of its own, since the test's thread waits for the player without
// running its event loop; the lists are read through copies.
class kelTestDesktopScreenSaver : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    struct Inhibition
    {
        uint cookie;
        QString caller; // unique bus name
        QString application;
        QString reason;
    };

    explicit kelTestDesktopScreenSaver(const QDBusConnection& bus)
        : mWatcher(new QDBusServiceWatcher(QString(), bus, QDBusServiceWatcher::WatchForUnregistration, this))
    {
        connect(mWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& name) {
            QMutexLocker lock(&mMutex);
            for (int i = mActive.size() - 1; i >= 0; --i)
                if (mActive[i].caller == name) {
                    mDropped.append(mActive[i].cookie);
                    mActive.removeAt(i);
                }
        });
    }

    QList<Inhibition> Active() const
    {
        QMutexLocker lock(&mMutex);
        return mActive;
    }
    QList<Inhibition> All() const
    {
        QMutexLocker lock(&mMutex);
        return mAll;
    }
    QList<uint> Released() const
    {
        QMutexLocker lock(&mMutex);
        return mReleased;
    }
    QList<uint> Dropped() const
    {
        QMutexLocker lock(&mMutex);
        return mDropped;
    }

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        QMutexLocker lock(&mMutex);
        const Inhibition inhibition{mNextCookie++, message().service(), application, reason};
        mActive.append(inhibition);
        mAll.append(inhibition);
        mWatcher->addWatchedService(inhibition.caller);
        return inhibition.cookie;
    }

    void UnInhibit(uint cookie)
    {
        QMutexLocker lock(&mMutex);
        for (int i = 0; i < mActive.size(); ++i)
            if (mActive[i].cookie == cookie) {
                mActive.removeAt(i);
                mReleased.append(cookie);
                return;
            }
        sendErrorReply(QDBusError::InvalidArgs, "no such cookie");
    }

private:
    mutable QMutex mMutex;
    QDBusServiceWatcher* mWatcher;
    QList<Inhibition> mActive;
    QList<Inhibition> mAll;
    QList<uint> mReleased; // by UnInhibit
    QList<uint> mDropped;  // because the caller left the bus
    uint mNextCookie = 4711;
};

// The real player keeps the screen awake only through requests that end with
// it: on a session bus it asks the desktop, and on the X server it suspends
// the server's saver for its own connection. Nothing survives the process,
// not even kill -9. Each test runs on its own Xvfb (no session bus there);
// the desktop tests start a private bus of their own.
class tst_PlayerScreenSaver : public QObject
{
    Q_OBJECT

    kelPlayerSandbox mSandbox;
    kelTestXSaver mSaver;
    QProcess mBusDaemon;
    QString mBusAddress;

    bool StartWall(kelPlayerProcess& player)
    {
        kelPlayerProcess::Window window;
        return player.Start({"-path", mSandbox.EmptyFolder(), "-nofullscreen"}) && player.WaitForOutput("Screen kept awake") &&
               player.WaitForWindow("kelvora", window);
    }

    // kill -9: the process ends without running any code of its own.
    bool KillHard(kelPlayerProcess& player)
    {
        int code = 0;
        if (!player.Signal(SIGKILL))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (player.IsRunning() && clock.elapsed() < 30000)
            player.WaitForExit(code, 100);
        return !player.IsRunning();
    }

    bool EndNormally(kelPlayerProcess& player)
    {
        int code = 1;
        return player.Signal(SIGTERM) && player.WaitForExit(code) && code == 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(kelPlayerProcess::Program()).isExecutable());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test X server");
        QString why;
        QVERIFY2(mSaver.Open(&why), qPrintable(why));
        // The server's saver runs at all: it starts after a second of idleness.
        mSaver.Arm();
        QVERIFY(mSaver.StartsWithin(15000));

        // A private session bus; the test's own process stays off it.
        mBusDaemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        QVERIFY2(mBusDaemon.waitForStarted(30000), "needs dbus-daemon");
        QTRY_VERIFY_WITH_TIMEOUT(mBusDaemon.canReadLine(), 30000);
        mBusAddress = QString::fromLatin1(mBusDaemon.readLine()).trimmed();
        QVERIFY(!mBusAddress.isEmpty());
    }

    void cleanupTestCase()
    {
        if (mBusDaemon.state() != QProcess::NotRunning) {
            mBusDaemon.terminate();
            mBusDaemon.waitForFinished(30000);
        }
    }

    // Without a session bus: the X server's saver is held off while the
    // player runs and comes back however the player ends.
    void withoutSessionBus_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("normal end") << false;
        QTest::newRow("kill -9") << true;
    }

    void withoutSessionBus()
    {
        QFETCH(bool, killed);
        kelPlayerProcess player(mSandbox.NewHome());
        player.SetEnvironment("DBUS_SESSION_BUS_ADDRESS", "");
        QVERIFY2(StartWall(player), qPrintable(player.Output() + player.Errors()));
        QVERIFY2(player.Output().contains("desktop inhibition no, X screen saver suspended yes, heartbeat yes"),
                 qPrintable(player.Output()));
        mSaver.Arm();
        QVERIFY(!mSaver.StartsWithin(3500));
        QVERIFY(killed ? KillHard(player) : EndNormally(player));
        mSaver.Arm();
        QVERIFY(mSaver.StartsWithin(15000));
    }

    // Display power saving is a setting of the whole X session: the player
    // never switches it, so no way of ending can leave it changed. (Xvfb has
    // no display power management; on such a server this is skipped.)
    void displayPowerSavingAsBefore_data()
    {
        QTest::addColumn<bool>("enabledBefore");
        QTest::addColumn<bool>("killed");
        QTest::newRow("on, normal end") << true << false;
        QTest::newRow("on, kill -9") << true << true;
        QTest::newRow("off, kill -9") << false << true;
    }

    void displayPowerSavingAsBefore()
    {
        QFETCH(bool, enabledBefore);
        QFETCH(bool, killed);
        if (!mSaver.HasDpms())
            QSKIP("The test display has no display power management.");
        mSaver.SetDpmsEnabled(enabledBefore);
        kelPlayerProcess player(mSandbox.NewHome());
        QVERIFY2(StartWall(player), qPrintable(player.Output() + player.Errors()));
        QCOMPARE(mSaver.DpmsEnabled(), enabledBefore);
        QVERIFY(killed ? KillHard(player) : EndNormally(player));
        QCOMPARE(mSaver.DpmsEnabled(), enabledBefore);
        mSaver.SetDpmsEnabled(true);
    }

    // With a desktop on the session bus: the player asks it, and gives the
    // cookie back when it ends; when it is killed, its inhibition goes with
    // its bus connection. Two players hold two inhibitions of their own.
    void desktopIsAsked_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("normal end") << false;
        QTest::newRow("kill -9") << true;
    }

    void desktopIsAsked()
    {
        QFETCH(bool, killed);
        QDBusConnection bus = QDBusConnection::connectToBus(mBusAddress, "desktop");
        QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));
        QThread thread;
        kelTestDesktopScreenSaver* desktop = new kelTestDesktopScreenSaver(bus);
        desktop->moveToThread(&thread);
        connect(&thread, &QThread::finished, desktop, &QObject::deleteLater);
        thread.start();
        auto cleanup = qScopeGuard([&] {
            bus.unregisterService("org.freedesktop.ScreenSaver");
            bus.unregisterObject("/org/freedesktop/ScreenSaver");
            QDBusConnection::disconnectFromBus("desktop");
            thread.quit();
            thread.wait();
        });
        QVERIFY(bus.registerObject("/org/freedesktop/ScreenSaver", desktop, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService("org.freedesktop.ScreenSaver"));

        kelPlayerProcess first(mSandbox.NewHome());
        kelPlayerProcess second(mSandbox.NewHome());
        for (kelPlayerProcess* player : {&first, &second}) {
            player->SetEnvironment("DBUS_SESSION_BUS_ADDRESS", mBusAddress);
            QVERIFY2(StartWall(*player), qPrintable(player->Output() + player->Errors()));
            QVERIFY2(player->Output().contains("desktop inhibition yes"), qPrintable(player->Output()));
        }
        const QList<kelTestDesktopScreenSaver::Inhibition> all = desktop->All();
        QCOMPARE(all.size(), 2);
        QCOMPARE(desktop->Active().size(), 2);
        QCOMPARE(all[0].application, QString("Kelvora"));
        QVERIFY(!all[0].reason.isEmpty());
        QVERIFY(all[0].caller != all[1].caller);
        const uint cookie = all[0].cookie;

        // The first player ends; the second's inhibition stays.
        QVERIFY(killed ? KillHard(first) : EndNormally(first));
        if (killed) {
            QTRY_COMPARE(desktop->Dropped(), QList<uint>{cookie});
            QVERIFY(desktop->Released().isEmpty());
        } else {
            QCOMPARE(desktop->Released(), QList<uint>{cookie});
            QVERIFY2(!first.Output().contains("did not take back"), qPrintable(first.Output()));
        }
        QCOMPARE(desktop->Active().size(), 1);
        QCOMPARE(desktop->Active()[0].cookie, all[1].cookie);
        // Its X suspension is its own too.
        mSaver.Arm();
        QVERIFY(!mSaver.StartsWithin(3500));

        QVERIFY(EndNormally(second));
        QCOMPARE(desktop->Released().size(), killed ? 1 : 2);
        QVERIFY(desktop->Active().isEmpty());
        mSaver.Arm();
        QVERIFY(mSaver.StartsWithin(15000));
    }

    // A session bus without a screen saver service: the X road alone, with
    // no complaint in the log.
    void busWithoutDesktop()
    {
        kelPlayerProcess player(mSandbox.NewHome());
        player.SetEnvironment("DBUS_SESSION_BUS_ADDRESS", mBusAddress);
        QVERIFY2(StartWall(player), qPrintable(player.Output() + player.Errors()));
        QVERIFY2(player.Output().contains("desktop inhibition no, X screen saver suspended yes"),
                 qPrintable(player.Output()));
        mSaver.Arm();
        QVERIFY(!mSaver.StartsWithin(3500));
        QVERIFY(EndNormally(player));
        QVERIFY2(!player.Output().contains("WARN"), qPrintable(player.Output()));
    }
};

QTEST_MAIN(tst_PlayerScreenSaver)
#include "test_player_screensaver.moc"
