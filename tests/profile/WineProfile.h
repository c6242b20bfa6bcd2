#pragma once

// The Windows profile functions as Wine implements them, in code page 932,
// reached through a small Windows program (profile_reference.c). One Wine
// prefix and one private ja_JP.UTF-8 locale per test run; many requests per
// start of the program, since each start costs Wine's process set-up.

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// What one request answered.
struct WineReply {
    QList<std::pair<QString, std::optional<QString>>> keys; // keys: name, value (none: no value)
    QByteArray bytes; // str: the A function's bytes
    int number = 0; // int: the value; set/del: 1 for success
};

class WineProfile final {
public:
    WineProfile();
    ~WineProfile();
    WineProfile(const WineProfile &) = delete;
    WineProfile &operator=(const WineProfile &) = delete;

    // Locale, prefix and a first start; empty when ready, else why not.
    QString start();
    qint64 bootMilliseconds() const { return m_bootMs; }
    QString folder() const { return m_dir.path(); }

    // Requests are queued, then all run by one start of the program.
    int keys(const QString &file, const QString &section);
    int text(const QString &file, const QString &section, const QString &key, int size);
    int integer(const QString &file, const QString &section, const QString &key, int fallback);
    int set(const QString &file, const QString &section, const QString &key,
            const std::optional<QString> &value);
    // The replies in the order of the requests since the last run; empty
    // with `error` set when the program failed.
    QList<WineReply> run(QString *error);

private:
    QString runProgram(const QStringList &arguments, int timeoutMs, QByteArray *out = nullptr);
    static QString windowsPath(const QString &unixPath);

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QStringList m_script;
    qint64 m_bootMs = 0;
    bool m_started = false;
};
