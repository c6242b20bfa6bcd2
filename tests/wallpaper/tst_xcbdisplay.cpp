// The X connection that gives up at its deadline, against a real Xvfb
// stopped with SIGSTOP (a frozen session): it takes the connection and
// answers nothing, which XCB alone would wait for without end. Each stage a
// connection can be stuck in: the connection's own setup, a reply, and a
// request too large for the socket. Xvfb is resumed after each case and must
// serve its other clients as before.
#include "XvfbServer.h"

#include "desktop/wallpaper/Xcb.h"

#include <QElapsedTimer>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

using namespace zentora::wallpaper;

namespace {

constexpr int kLimitMs = 1500;

// SIGSTOP for as long as it lives.
class Stopped final {
public:
    explicit Stopped(qint64 pid)
        : m_pid(pid_t(pid))
    {
        m_ok = m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0;
    }
    ~Stopped()
    {
        if (m_ok)
            ::kill(m_pid, SIGCONT);
    }
    bool ok() const { return m_ok; }

private:
    pid_t m_pid;
    bool m_ok = false;
};

// Asks for a reply; true when one came.
bool answers(xcb_connection_t *c)
{
    xcb::Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return bool(reply);
}

// About 16 MiB of pixels for a pixmap, more than any socket buffer holds,
// then a reply.
bool sendsMuch(const xcb::Display &x)
{
    xcb_connection_t *c = x.connection();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, x.screen()->root_depth, pixmap, x.screen()->root, 1024, 32);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    const std::vector<uint8_t> rows(size_t(1024) * 32 * 4, 0x5a);
    for (int i = 0; i < 128; ++i)
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, 1024, 32, 0, 0, 0,
                      x.screen()->root_depth, uint32_t(rows.size()), rows.data());
    return answers(c);
}

} // namespace

class TestUnit : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<XvfbServer> server;

private slots:
    void initTestCase()
    {
        server = std::make_unique<XvfbServer>(QSize(320, 240));
        QVERIFY2(server->isRunning(), qPrintable(server->errorString()));
    }

    void answeringServer()
    {
        const xcb::Display x = xcb::connectTo(server->display(), QDeadlineTimer(kLimitMs));
        QVERIFY(x);
        QVERIFY(answers(x.connection()));
        QVERIFY(!x.timedOut());
        QCOMPARE(x.failure(), QString());
        QCOMPARE(x.screen()->width_in_pixels, 320);
    }

    void noServer()
    {
        const xcb::Display x = xcb::connectTo(QStringLiteral(":4091"), QDeadlineTimer(kLimitMs));
        QVERIFY(!x);
        QVERIFY(!x.timedOut());
        QVERIFY2(x.failure().contains(QLatin1String("no X server answers on :4091")),
                 qPrintable(x.failure()));
    }

    void stoppedServerGivesUpInTime_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::newRow("connecting") << "connect";
        QTest::newRow("waiting for a reply") << "reply";
        QTest::newRow("sending more than the socket holds") << "send";
    }
    void stoppedServerGivesUpInTime()
    {
        QFETCH(QString, stage);
        QElapsedTimer timer;
        timer.start();
        {
            xcb::Display x;
            bool answered = false;
            if (stage == QLatin1String("connect")) {
                const Stopped stopped(server->processId());
                QVERIFY(stopped.ok());
                x = xcb::connectTo(server->display(), QDeadlineTimer(kLimitMs));
                QVERIFY(!x);
            } else {
                x = xcb::connectTo(server->display(), QDeadlineTimer(kLimitMs));
                QVERIFY(x);
                const Stopped stopped(server->processId());
                QVERIFY(stopped.ok());
                answered = stage == QLatin1String("reply") ? answers(x.connection()) : sendsMuch(x);
                QVERIFY(xcb_connection_has_error(x.connection()));
            }
            const qint64 took = timer.elapsed();
            QVERIFY(!answered);
            QVERIFY2(took >= kLimitMs - 50 && took < kLimitMs + 1000,
                     qPrintable(QStringLiteral("gave up after %1 ms").arg(took)));
            QVERIFY(x.timedOut());
            QCOMPARE(x.failure(),
                     QStringLiteral("the X server on %1 did not answer within %2 ms")
                         .arg(server->display())
                         .arg(kLimitMs));
        }
        // Resumed, the server serves everyone as before.
        QVERIFY(!server->grabRoot().isNull());
        const xcb::Display again = xcb::connectTo(server->display(), QDeadlineTimer(kLimitMs));
        QVERIFY(again && answers(again.connection()));
    }
};

QTEST_GUILESS_MAIN(TestUnit)
#include "tst_xcbdisplay.moc"
