#include "app/SingleInstance.h"

#include "app/Logging.h"
#include "desktop/Activation.h"
#include "store/FileSystem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zentora::app {

namespace {

constexpr char kSocketName[] = "zentora.socket";
constexpr char kLockName[] = "start.lock";
constexpr char kActivate[] = "activate"; // then " TOKEN" when there is one, and "\n"
constexpr char kAnswer[] = "ok\n";
constexpr int kPeerTimeoutMs = 2000; // a peer that says nothing is dropped
constexpr qsizetype kMaxRequest = 600; // the word, a token and the line's end
constexpr int kLockTimeoutMs = 10000; // another copy deciding at the same moment

bool makeAddress(const QByteArray &path, sockaddr_un &addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    return true;
}

bool peerIsUs(int fd)
{
    ucred peer{};
    socklen_t len = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::getuid();
}

// Whether `folder` may hold our socket: a folder (not a link to one) of this
// user's that no one else may enter or write.
bool isPrivateFolder(const QString &folder)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Waits up to `ms` for `fd` to be readable; false on a time-out.
bool waitReadable(int fd, int ms)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int left = std::max(0, ms - int(timer.elapsed()));
        const int r = ::poll(&p, 1, left);
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return runtime + QStringLiteral("/zentora");
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/zentora/instance");
}

SingleInstance::SingleInstance(QString folder, int answerTimeoutMs, QObject *parent)
    : QObject(parent)
    , m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder))
    , m_answerTimeoutMs(answerTimeoutMs)
{
}

SingleInstance::~SingleInstance()
{
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        // Only the socket this copy made: a later copy may have put its own
        // in its place.
        struct stat st { };
        if (::fstatat(m_dirFd, kSocketName, &st, AT_SYMLINK_NOFOLLOW) == 0
            && st.st_dev == m_socketDevice && st.st_ino == m_socketInode)
            ::unlinkat(m_dirFd, kSocketName, 0);
    }
    if (m_dirFd >= 0)
        ::close(m_dirFd);
}

QString SingleInstance::serverName() const
{
    return m_folder + QLatin1Char('/') + QLatin1String(kSocketName);
}

bool SingleInstance::openFolder()
{
    // Made private, or checked to be: a folder someone else could write to
    // (or one that is not ours) is not used.
    const QFileInfo info(m_folder);
    if (!QDir().mkpath(info.absolutePath())) {
        m_problem = QStringLiteral("cannot make %1").arg(info.absolutePath());
        return false;
    }
    const QByteArray name = QFile::encodeName(m_folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        m_problem = QStringLiteral("cannot make %1: %2")
                        .arg(m_folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st { };
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        m_problem = QStringLiteral("%1 is not a folder of this user's").arg(m_folder);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        m_problem = QStringLiteral("%1 cannot be made private").arg(m_folder);
        ::close(fd);
        return false;
    }
    m_dirFd = fd;
    return true;
}

QByteArray SingleInstance::address() const
{
    // The path itself where it fits a socket address; else the same place
    // through the opened folder, which is always short.
    const QByteArray path = QFile::encodeName(serverName());
    sockaddr_un probe;
    if (makeAddress(path, probe))
        return path;
    return "/proc/self/fd/" + QByteArray::number(m_dirFd) + '/' + kSocketName;
}

namespace {

QByteArray activationRequest(const QString &token)
{
    QByteArray request(kActivate);
    if (desktop::isUsableToken(token))
        request += ' ' + token.toLatin1();
    return request + '\n';
}

// The token of a whole request line; nullopt for anything that is not one.
std::optional<QString> tokenOfRequest(const QByteArray &line)
{
    const QByteArray word(kActivate);
    if (line == word)
        return QString();
    if (!line.startsWith(word + ' '))
        return std::nullopt;
    const QString token = QString::fromLatin1(line.mid(word.size() + 1));
    if (!desktop::isUsableToken(token))
        return std::nullopt;
    return token;
}

// A full queue is a copy that has not caught up yet, maybe just back from a
// hang: it is tried again until the answer's time is up, so a copy that
// drains its queue in time still hears the request.
int connectWithin(int fd, const sockaddr_un &addr, const QElapsedTimer &timer, int ms)
{
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0)
            return 0;
        const int error = errno;
        if (error != EAGAIN || timer.elapsed() >= ms)
            return error;
        QThread::msleep(10);
    }
}

} // namespace

SingleInstance::Outcome SingleInstance::askRunningCopy(const QString &token, bool *refused) const
{
    *refused = false;
    sockaddr_un addr;
    if (!makeAddress(address(), addr))
        return Outcome::Unavailable;
    const store::Descriptor s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.get() < 0)
        return Outcome::Unavailable;
    QElapsedTimer timer;
    timer.start();
    if (const int error = connectWithin(s.get(), addr, timer, m_answerTimeoutMs); error != 0) {
        // No socket, or one no copy listens on any more: there is no copy.
        // A queue still full (EAGAIN) is a copy that is alive but does not keep up.
        if (error == ENOENT || error == ECONNREFUSED) {
            *refused = error == ECONNREFUSED;
            return Outcome::First;
        }
        return error == EAGAIN ? Outcome::NoAnswer : Outcome::Unavailable;
    }
    if (!peerIsUs(s.get()))
        return Outcome::Unavailable;
    const QByteArray request = activationRequest(token);
    if (::send(s.get(), request.constData(), size_t(request.size()), MSG_NOSIGNAL)
        != ssize_t(request.size()))
        return Outcome::NoAnswer;
    // The running copy says it has heard; one that does not in time hangs.
    QByteArray answer;
    while (answer.size() < qsizetype(sizeof kAnswer - 1)) {
        if (!waitReadable(s.get(), m_answerTimeoutMs - int(timer.elapsed())))
            return Outcome::NoAnswer;
        char buf[8];
        const ssize_t n = ::recv(s.get(), buf, sizeof buf, 0);
        if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN)))
            return Outcome::NoAnswer;
        if (n > 0)
            answer.append(buf, n);
    }
    return answer == kAnswer ? Outcome::HandedOver : Outcome::NoAnswer;
}

bool SingleInstance::listenHere()
{
    sockaddr_un addr;
    if (!makeAddress(address(), addr))
        return false;
    store::Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return false;
    if (::bind(fd.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(fd.get(), 16) != 0) {
        m_problem = QStringLiteral("cannot listen on %1: %2")
                        .arg(serverName(), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st { };
    if (::fstatat(m_dirFd, kSocketName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        m_socketDevice = st.st_dev;
        m_socketInode = st.st_ino;
    }
    m_listenFd = fd.release();
    m_notifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
    return true;
}

bool SingleInstance::handOverToRunningCopy(const QString &token)
{
    if (!openFolder()) {
        m_outcome = Outcome::Unavailable;
        qCWarning(lcApp) << "one copy at a time cannot be kept:" << m_problem;
        return false;
    }
    // Two copies started at the same moment decide one after the other.
    const store::Descriptor lock(
        ::openat(m_dirFd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    QElapsedTimer waited;
    waited.start();
    while (lock.get() >= 0 && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0
           && waited.elapsed() < kLockTimeoutMs)
        QThread::msleep(10);

    bool refused = false;
    m_outcome = askRunningCopy(token, &refused);
    if (m_outcome == Outcome::First) {
        if (refused) {
            // Left by a copy that is gone: only a socket is removed.
            struct stat st { };
            if (::fstatat(m_dirFd, kSocketName, &st, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
                ::unlinkat(m_dirFd, kSocketName, 0);
        }
        if (!listenHere()) {
            m_outcome = Outcome::Unavailable;
            qCWarning(lcApp) << "one copy at a time cannot be kept:" << m_problem;
        }
    } else if (m_outcome == Outcome::Unavailable) {
        m_problem = QStringLiteral("%1 is not this user's copy").arg(serverName());
        qCWarning(lcApp) << "one copy at a time cannot be kept:" << m_problem;
    }
    return m_outcome == Outcome::HandedOver || m_outcome == Outcome::NoAnswer;
}

void SingleInstance::acceptConnections()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!peerIsUs(fd)) {
            ::close(fd);
            continue;
        }
        readRequest(fd);
    }
}

void SingleInstance::readRequest(int fd)
{
    // Read as it arrives, on the event loop: a peer that is slow, or says
    // nothing, holds up nothing.
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    auto *timeout = new QTimer(notifier);
    timeout->setSingleShot(true);
    auto buffer = std::make_shared<QByteArray>();
    auto done = std::make_shared<bool>(false);
    const auto finish = [notifier, fd, done] {
        if (*done)
            return;
        *done = true;
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(fd);
    };
    connect(timeout, &QTimer::timeout, notifier, finish);
    connect(notifier, &QSocketNotifier::activated, this, [this, fd, buffer, finish] {
        char buf[32];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n <= 0)
            return finish();
        buffer->append(buf, n);
        const qsizetype end = buffer->indexOf('\n');
        if (end < 0) {
            if (buffer->size() > kMaxRequest)
                return finish();
            return; // the rest is still on its way
        }
        const std::optional<QString> token = tokenOfRequest(buffer->left(end));
        if (!token || end + 1 != buffer->size())
            return finish();
        // Only a copy that is still waiting is answered; one that gave up
        // has told its user so, and nothing comes to the front for it.
        const bool heard = ::send(fd, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT)
            == ssize_t(sizeof kAnswer - 1);
        finish();
        if (heard)
            emit activationRequested(*token);
    });
    timeout->start(kPeerTimeoutMs);
}

} // namespace zentora::app
