// GNOME, Cinnamon and MATE on their real schemas, stored by GSettings' keyfile
// backend in a temporary folder and read back with the gsettings tool. Each
// case runs in a helper process: GSettings chooses its store once per process.
#include "BmpWriter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using Values = QMap<QString, QString>;   // "schema key" -> gsettings' printed value
Q_DECLARE_METATYPE(Values)

class TestGSettingsBackend : public QObject {
    Q_OBJECT

private:
    QTemporaryDir files;

    static QProcessEnvironment sessionFor(const QString &desktop, const QString &configHome)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "KDE_FULL_SESSION",
                                 "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        return env;
    }

    static int run(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                   QByteArray *out = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(20000))
            return -1;
        if (out)
            *out = p.readAllStandardOutput().trimmed();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }

    static QString unquote(const QByteArray &printed)
    {
        QString s = QString::fromUtf8(printed);
        // GVariant text: '...' normally, "..." when the value holds a '.
        if (s.size() >= 2 && (s.front() == QLatin1Char('\'') || s.front() == QLatin1Char('"')) && s.back() == s.front())
            s = s.mid(1, s.size() - 2);
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(files.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty(), "gsettings missing");
    }

    void writesTheDesktopsKeys_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("file");      // "" = no wallpaper
        QTest::addColumn<int>("style");
        QTest::addColumn<Values>("expected");
        QTest::addColumn<QString>("uriKeys");   // keys holding the picture as a URI
        QTest::addColumn<QString>("pathKey");   // key holding it as a plain path

        const QString gnome = QStringLiteral("org.gnome.desktop.background ");
        const QString cinnamon = QStringLiteral("org.cinnamon.desktop.background ");
        const QString mate = QStringLiteral("org.mate.background ");
        QTest::newRow("GNOME centred") << "GNOME" << "壁紙 テスト.bmp" << 1
            << Values{{gnome + "picture-options", "centered"}, {gnome + "primary-color", "#000000"},
                      {gnome + "color-shading-type", "solid"}}
            << gnome + "picture-uri," + gnome + "picture-uri-dark" << "";
        QTest::newRow("Ubuntu tiled") << "ubuntu:GNOME" << "tile #1.bmp" << 3
            << Values{{gnome + "picture-options", "wallpaper"}}
            << gnome + "picture-uri," + gnome + "picture-uri-dark" << "";
        QTest::newRow("Budgie none") << "Budgie:GNOME" << "" << 3
            << Values{{gnome + "picture-options", "none"}, {gnome + "primary-color", "#000000"},
                      {gnome + "color-shading-type", "solid"}}
            << "" << "";
        QTest::newRow("Cinnamon centred") << "X-Cinnamon" << "it's 100%.bmp" << 1
            << Values{{cinnamon + "picture-options", "centered"}, {cinnamon + "primary-color", "#000000"}}
            << cinnamon + "picture-uri" << "";
        QTest::newRow("Cinnamon none") << "X-Cinnamon" << "" << 3
            << Values{{cinnamon + "picture-options", "none"}} << "" << "";
        QTest::newRow("MATE tiled") << "MATE" << "まて.bmp" << 3
            << Values{{mate + "picture-options", "wallpaper"}} << "" << mate + "picture-filename";
        QTest::newRow("MATE none") << "MATE" << "" << 3
            << Values{{mate + "picture-filename", ""}} << "" << "";
    }
    void writesTheDesktopsKeys()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, file);
        QFETCH(int, style);
        QFETCH(Values, expected);
        QFETCH(QString, uriKeys);
        QFETCH(QString, pathKey);

        QTemporaryDir config;
        const QProcessEnvironment env = sessionFor(desktop, config.path());
        QString path = QStringLiteral("(なし)");
        if (!file.isEmpty()) {
            path = files.filePath(file);
            QVERIFY(bmpwriter::write(path, bmpwriter::encode(bmpwriter::quadrants(8, 8), 24)));
        }
        QCOMPARE(run(QStringLiteral(APPLY_HELPER), {path, QString::number(style)}, env), 0);

        const auto get = [&](const QString &schemaKey) {
            QByteArray out;
            const int rc = run(QStringLiteral("gsettings"), QStringLiteral("get ").append(schemaKey).split(QLatin1Char(' ')), env, &out);
            return rc == 0 ? unquote(out) : QStringLiteral("<gsettings failed>");
        };
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(get(it.key()), it.value());
        for (const QString &key : uriKeys.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString uri = get(key);
            QVERIFY2(uri.startsWith(QLatin1String("file:///")), qPrintable(uri));
            for (const QChar ch : uri)
                QVERIFY2(ch.unicode() > 0x20 && ch.unicode() < 0x7f && ch != QLatin1Char('#'), qPrintable(uri));
            QCOMPARE(QUrl(uri).toLocalFile(), path);
        }
        if (!pathKey.isEmpty())
            QCOMPARE(get(pathKey), path);
    }

    void failsWithoutTheSchemaInsteadOfAborting()
    {
        QTemporaryDir config, noSchemas;
        QProcessEnvironment env = sessionFor(QStringLiteral("GNOME"), config.path());
        env.insert(QStringLiteral("XDG_DATA_DIRS"), noSchemas.path());
        const QString path = files.filePath(QStringLiteral("x.bmp"));
        QVERIFY(bmpwriter::write(path, bmpwriter::encode(bmpwriter::quadrants(8, 8), 24)));
        QCOMPARE(run(QStringLiteral(APPLY_HELPER), {path, QStringLiteral("1")}, env), 1);
    }

    void failsWhenSettingsWouldOnlyLiveInMemory()
    {
        QTemporaryDir config;
        QProcessEnvironment env = sessionFor(QStringLiteral("MATE"), config.path());
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        const QString path = files.filePath(QStringLiteral("m.bmp"));
        QVERIFY(bmpwriter::write(path, bmpwriter::encode(bmpwriter::quadrants(8, 8), 24)));
        QCOMPARE(run(QStringLiteral(APPLY_HELPER), {path, QStringLiteral("3")}, env), 1);
    }
};

QTEST_GUILESS_MAIN(TestGSettingsBackend)
#include "tst_gsettingsbackend.moc"
