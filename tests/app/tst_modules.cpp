// The program's modules are loaded only when built with it: objects of C++
// cross the boundary, so another build's module is refused with a sentence,
// by the loader and by the built program.

#include "app/Modules.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentora::app;

class TestModules : public QObject {
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void programWithAnotherBuildsWindows();
};

void TestModules::check_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("theirs"); // empty: accepted
    QTest::newRow("built with it") << ZENTORA_DESKTOPS_MODULE << "";
    QTest::newRow("another build") << ZENTORA_OTHER_BUILD_MODULE << "0.99 another build";
    QTest::newRow("no build mark") << ZENTORA_UNMARKED_MODULE << "不明";
}

void TestModules::check()
{
    QFETCH(QString, path);
    QFETCH(QString, theirs);
    const LoadedModule module = loadModuleAt(path);
    if (theirs.isEmpty()) {
        QVERIFY2(module, qPrintable(module.reason));
        QVERIFY(module.symbol("zentoraMakeDesktopBackend"));
        return;
    }
    QVERIFY(!module);
    QVERIFY2(module.reason.contains(path)
                 && module.reason.contains(
                     QStringLiteral("このプログラムと一緒に作られたものではないため、使えません"))
                 && module.reason.contains(QStringLiteral("モジュールは ") + theirs),
             qPrintable(module.reason));
}

void TestModules::programWithAnotherBuildsWindows()
{
    // The program beside another build's windows module, as after a partial
    // upgrade: it says so and ends, and never calls into it (that would abort).
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("zentora"));
    QVERIFY(QFile::copy(QStringLiteral(ZENTORA_BINARY), program));
    QVERIFY(QFile::copy(QStringLiteral(ZENTORA_OTHER_BUILD_MODULE),
                        dir.filePath(QString::fromLatin1(kGuiModule))));
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(program, {});
    QVERIFY(run.waitForFinished(15000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);
    const QString err = QString::fromUtf8(run.readAllStandardError());
    QVERIFY2(err.startsWith(QStringLiteral("zentora: モジュール ") + dir.path())
                 && err.contains(QStringLiteral("Zentora をインストールし直してください。")),
             qPrintable(err));
}

QTEST_GUILESS_MAIN(TestModules)
#include "tst_modules.moc"
