// dconf's own writer (dconf-service, started by a session bus of the test's
// own) taking a change, and the same writer, or the bus before it, stopped
// with SIGSTOP while a change is on its way and resumed after the change
// was given up: the keys must end as they began. What dconf made of the
// queue is waited for with a later write through gsettings, which dconf
// takes only after everything sent before it.
#include "DesktopSession.h"

#include "desktop/wallpaper/DconfWriter.h"

#include <QTest>

#include <csignal>

using namespace zentora::wallpaper;
using test::DesktopSession;

namespace {

const QString kSchema = QStringLiteral("org.gnome.desktop.background");
const QByteArray kFolder = "/org/gnome/desktop/background/";

Variant text(const char *value)
{
    return Variant(g_variant_ref_sink(g_variant_new_string(value)));
}

} // namespace

class TestUnit : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DesktopSession> session;

    QString get(const QString &key) const
    {
        return QString::fromUtf8(
            session->run(QStringLiteral("gsettings"), {QStringLiteral("get"), kSchema, key})
                .out.trimmed());
    }
    bool set(const QString &schema, const QString &key, const QString &value) const
    {
        return session
                   ->run(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value})
                   .exitCode
            == 0;
    }
    BusConnection connect() const
    {
        Environment env;
        env.dbusSessionBusAddress = session->busAddress();
        return openSessionBus(env);
    }

private slots:
    void initTestCase()
    {
        DesktopSession::Options options;
        options.x11 = false;
        options.variables.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
        session = std::make_unique<DesktopSession>(options);
        QVERIFY2(session->isReady(), qPrintable(session->errorString()));
        // Starts dconf, which then owns its name.
        QVERIFY(set(kSchema, QStringLiteral("picture-options"), QStringLiteral("zoom")));
        QVERIFY(session->busNameOwnerPid(QStringLiteral("ca.desrt.dconf")) > 0);
    }

    void takesAChange()
    {
        const BusConnection bus = connect();
        QVERIFY(bus);
        const DconfWriter writer(bus.get());
        QCOMPARE(writer.ping(5000), QString());
        std::vector<DconfValue> values;
        values.push_back({kFolder + "picture-options", text("centered")});
        values.push_back({kFolder + "primary-color", text("#123456")});
        QCOMPARE(writer.change(values, {}, 5000), QString());
        QCOMPARE(get(QStringLiteral("picture-options")), QStringLiteral("'centered'"));
        QCOMPARE(get(QStringLiteral("primary-color")), QStringLiteral("'#123456'"));
        // None resets a key to the schema's default.
        std::vector<DconfValue> reset;
        reset.push_back({kFolder + "primary-color", Variant()});
        QCOMPARE(writer.change(reset, {}, 5000), QString());
        QVERIFY(get(QStringLiteral("primary-color")) != QStringLiteral("'#123456'"));
    }

    void stoppedOnTheWayEndsAsItBegan_data()
    {
        QTest::addColumn<QString>("stopped");
        QTest::newRow("dconf stopped") << "dconf";
        QTest::newRow("the session bus stopped") << "bus";
    }
    void stoppedOnTheWayEndsAsItBegan()
    {
        QFETCH(QString, stopped);
        QVERIFY(set(kSchema, QStringLiteral("picture-options"), QStringLiteral("zoom")));
        QVERIFY(session
                    ->run(QStringLiteral("gsettings"),
                          {QStringLiteral("reset"), kSchema, QStringLiteral("primary-color")})
                    .exitCode
                == 0);
        const QString colour = get(QStringLiteral("primary-color"));
        // Connected before the stop: the change gets as far as it can.
        const BusConnection bus = connect();
        QVERIFY(bus);
        const DconfWriter writer(bus.get());
        QCOMPARE(writer.ping(5000), QString());
        const pid_t pid = pid_t(stopped == QLatin1String("bus")
                                    ? session->busPid()
                                    : session->busNameOwnerPid(QStringLiteral("ca.desrt.dconf")));
        QVERIFY(pid > 0 && ::kill(pid, SIGSTOP) == 0);

        const QString unanswered = writer.ping(500);
        std::vector<DconfValue> values;
        values.push_back({kFolder + "picture-options", text("wallpaper")});
        values.push_back({kFolder + "primary-color", text("#654321")});
        std::vector<DconfValue> before;
        before.push_back({kFolder + "picture-options", text("zoom")});
        before.push_back({kFolder + "primary-color", Variant()});
        const QString problem = writer.change(values, before, 1000);
        ::kill(pid, SIGCONT);

        QVERIFY2(unanswered.contains(QLatin1String("did not answer within 500 ms"))
                     && unanswered.endsWith(QLatin1String("nothing was written")),
                 qPrintable(unanswered));
        QVERIFY2(problem.contains(QLatin1String("did not answer within 1000 ms"))
                     && problem.contains(QLatin1String("taken back")),
                 qPrintable(problem));
        // Sent after both, so dconf has taken them by the time it returns.
        QVERIFY(set(QStringLiteral("org.gnome.desktop.interface"),
                    QStringLiteral("clock-show-seconds"), QStringLiteral("true")));
        QCOMPARE(get(QStringLiteral("picture-options")), QStringLiteral("'zoom'"));
        QCOMPARE(get(QStringLiteral("primary-color")), colour);
    }
};

QTEST_GUILESS_MAIN(TestUnit)
#include "tst_dconfwriter.moc"
