/*
 * Queues Windows profile requests as text lines, has one start of a Windows program under Wine
 * answer them, and parses its output into replies. start() has to succeed first: it builds the
 * locale, boots the prefix and checks the code page. Each request method appends a line to
 * m_script and returns that line's index, which is also the index of its answer in the list run()
 * returns. Child processes share the environment prepared in the constructor, which points Wine
 * and the locale into the temporary folder m_dir.
 */
#include "WineProfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

namespace {

// Hex digits hold no tab or line break, so the text stays one field. Empty text gives an empty
// field, which the program's strtok skips; set() sends "~" for an empty value for that reason.
QString Hex(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toHex());
}

// The program writes "-" for zero bytes; "e6b5b7" comes back as 海.
QString Unhex(const QByteArray &hex)
{
    return hex == "-" ? QString() : QString::fromUtf8(QByteArray::fromHex(hex));
}

} // namespace

WineProfile::WineProfile()
{
    m_env = QProcessEnvironment::systemEnvironment();
    // No display: Wine must neither try one nor offer to install Mono or
    // Gecko, which it would do in a window.
    m_env.remove(QStringLiteral("DISPLAY"));
    m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_env.insert(QStringLiteral("WINEPREFIX"), m_dir.filePath(QStringLiteral("prefix")));
    m_env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // An empty load order and "d" both disable a module. Without winemenubuilder, Wine adds no
    // entries to the user's desktop menus.
    m_env.insert(QStringLiteral("WINEDLLOVERRIDES"),
                 QStringLiteral("mscoree,mshtml=;winemenubuilder.exe=d"));
    m_env.insert(QStringLiteral("LOCPATH"), m_dir.filePath(QStringLiteral("locale")));
    // Wine takes its ANSI code page from the locale, and Japanese gives 932. LC_ALL overrides any
    // other LC_ setting inherited from the system.
    m_env.insert(QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8"));
    m_env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ja_JP.UTF-8"));
}

WineProfile::~WineProfile()
{
    if (!m_started)
        return;
    // Wine's server would linger a few seconds after the last program.
    QProcess kill;
    // WINEPREFIX in this environment selects which server is stopped, so one serving another
    // prefix keeps running.
    kill.setProcessEnvironment(m_env);
    kill.start(QStringLiteral(ZENTORA_WINESERVER), {QStringLiteral("-k")});
    // m_dir is destroyed after this body, so the server can exit before its prefix is deleted.
    kill.waitForFinished(10000);
}

// Returns an empty string on success, else a message. The argument list must start with the
// program, and `out` stays untouched if the program does not start or runs out of time.
QString WineProfile::runProgram(const QStringList &arguments, int timeoutMs, QByteArray *out)
{
    QProcess p;
    p.setProcessEnvironment(m_env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(arguments.first(), arguments.mid(1));
    if (!p.waitForStarted(10000))
        return arguments.first() + QStringLiteral(": ") + p.errorString();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return arguments.join(u' ') + QStringLiteral(": no answer in time");
    }
    const QByteArray output = p.readAll();
    if (out)
        *out = output;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return arguments.join(u' ') + QStringLiteral(" failed: ") + QString::fromLocal8Bit(output);
    return QString();
}

QString WineProfile::start()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    // A locale of our own: the system need not have ja_JP generated.
    QDir().mkpath(m_dir.filePath(QStringLiteral("locale")));
    if (QString e
        = runProgram({QStringLiteral(ZENTORA_LOCALEDEF), QStringLiteral("-i"),
                      QStringLiteral("ja_JP"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                      m_dir.filePath(QStringLiteral("locale/ja_JP.UTF-8"))},
                     60000);
        !e.isEmpty())
        return e;
    // Set before the boot, since a boot that fails or times out can still leave a server for the
    // destructor to stop.
    m_started = true;
    QElapsedTimer timer;
    timer.start();
    if (QString e = runProgram(
            {QStringLiteral(ZENTORA_WINE), QStringLiteral("wineboot"), QStringLiteral("-i")},
            240000);
        !e.isEmpty())
        return e;
    m_bootMs = timer.elapsed();
    // The reply to "acp" is a plain line, read here.
    const QString script = m_dir.filePath(QStringLiteral("acp.txt"));
    const QString output = m_dir.filePath(QStringLiteral("acp.out"));
    QFile s(script);
    if (!s.open(QIODevice::WriteOnly))
        return s.errorString();
    s.write("acp\n");
    s.close();
    if (QString e
        = runProgram({QStringLiteral(ZENTORA_WINE), QStringLiteral(ZENTORA_PROFILE_REFERENCE),
                      windowsPath(script), windowsPath(output)},
                     120000);
        !e.isEmpty())
        return e;
    QFile o(output);
    if (!o.open(QIODevice::ReadOnly))
        return o.errorString();
    const QByteArray answer = o.readAll();
    // The newline is part of the match, so a longer number starting with 932 fails. The "end" line
    // that follows is ignored.
    if (!answer.startsWith("acp 932\n"))
        return QStringLiteral("Wine runs with another code page than 932: ")
            + QString::fromLatin1(answer);
    return QString();
}

QString WineProfile::windowsPath(const QString &unixPath)
{
    // Wine maps Z: to the Unix root, so the path must be absolute: /tmp/a.ini becomes
    // Z:\tmp\a.ini.
    return QStringLiteral("Z:") + QString(unixPath).replace(u'/', u'\\');
}

int WineProfile::keys(const QString &file, const QString &section)
{
    m_script << QStringLiteral("keys\t%1\t%2").arg(Hex(windowsPath(file)), Hex(section));
    return int(m_script.size() - 1);
}

int WineProfile::text(const QString &file, const QString &section, const QString &key, int size)
{
    m_script << QStringLiteral("str\t%1\t%2\t%3\t%4")
                    .arg(Hex(windowsPath(file)), Hex(section), Hex(key))
                    .arg(size);
    return int(m_script.size() - 1);
}

int WineProfile::integer(const QString &file, const QString &section, const QString &key,
                         int fallback)
{
    m_script << QStringLiteral("int\t%1\t%2\t%3\t%4")
                    .arg(Hex(windowsPath(file)), Hex(section), Hex(key))
                    .arg(fallback);
    return int(m_script.size() - 1);
}

int WineProfile::set(const QString &file, const QString &section, const QString &key,
                     const std::optional<QString> &value)
{
    // No value asks for the key's deletion, while an empty value keeps the key with nothing after
    // "=".
    if (value)
        m_script << QStringLiteral("set\t%1\t%2\t%3\t%4")
                        .arg(Hex(windowsPath(file)), Hex(section), Hex(key),
                             value->isEmpty() ? QStringLiteral("~") : Hex(*value));
    else
        m_script << QStringLiteral("del\t%1\t%2\t%3")
                        .arg(Hex(windowsPath(file)), Hex(section), Hex(key));
    return int(m_script.size() - 1);
}

QList<WineReply> WineProfile::run(QString *error)
{
    // Emptying the queue here makes indexes restart at 0 for the next batch, even when this run
    // fails.
    const QStringList script = std::exchange(m_script, {});
    const QString scriptPath = m_dir.filePath(QStringLiteral("script.txt"));
    const QString outputPath = m_dir.filePath(QStringLiteral("output.txt"));
    QFile s(scriptPath);
    if (!s.open(QIODevice::WriteOnly)) {
        *error = s.errorString();
        return {};
    }
    s.write(script.join(u'\n').toUtf8() + '\n');
    s.close();
    // Output left by an earlier run must not pass for this one's.
    QFile::remove(outputPath);
    if (QString e
        = runProgram({QStringLiteral(ZENTORA_WINE), QStringLiteral(ZENTORA_PROFILE_REFERENCE),
                      windowsPath(scriptPath), windowsPath(outputPath)},
                     240000);
        !e.isEmpty()) {
        *error = e;
        return {};
    }
    QFile o(outputPath);
    if (!o.open(QIODevice::ReadOnly)) {
        *error = o.errorString();
        return {};
    }
    QList<WineReply> replies;
    WineReply current;
    for (const QByteArray &line : o.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (line == "end") {
            // "end" completes a reply, and the exchange leaves a blank one for the next request.
            replies.append(std::exchange(current, {}));
        } else if (f.first() == "kv" && f.size() == 3) {
            // "kv 61 62" is a=b, "kv 61 -" is a with an empty value, and "kv 61 !" is a without
            // any.
            current.keys.append(
                {Unhex(f[1]), f[2] == "!" ? std::nullopt : std::optional<QString>(Unhex(f[2]))});
        } else if (f.first() == "str" && f.size() == 3) {
            current.bytes = f[2] == "-" ? QByteArray() : QByteArray::fromHex(f[2]);
        } else if ((f.first() == "int" || f.first() == "ok") && f.size() == 2) {
            current.number = f[1].toInt();
        } else if (!line.isEmpty()) {
            *error = QStringLiteral("unexpected reply: ") + QString::fromLatin1(line);
            return {};
        }
    }
    // Callers look replies up by request index, so a missing block would shift every later answer.
    if (replies.size() != script.size()) {
        *error = QStringLiteral("%1 replies to %2 requests").arg(replies.size()).arg(script.size());
        return {};
    }
    return replies;
}
