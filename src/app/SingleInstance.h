#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

class QSocketNotifier;

namespace zentora::app {

// One copy at a time, per user: the first copy listens on a local socket in
// a private folder of its user's (mode 0700, owned and checked); a later copy
// connects, asks it to come to the front, waits for its answer, and ends. A
// plain Unix socket, so that every start need not load a network library.
//
// Nothing another user can plant counts: the folder is the user's own, and
// the peer's user id is checked both ways. The socket is reached through the
// opened folder, so a long folder path does not matter. A socket is removed
// only when it refuses connections (its copy is gone), and a copy removes at
// exit only the socket it made. The running copy never waits for a peer:
// requests are read as they arrive, and a peer that says nothing is dropped.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        NotAsked,
        First, // no other copy: this one listens now
        HandedOver, // the running copy answered; this one ends
        NoAnswer, // a copy runs but did not answer in time; this one ends
        Unavailable, // no private folder: the rule could not be kept
    };

    // `folder` defaults to defaultFolder(); `answerTimeoutMs` is how long a
    // later copy waits for the running one's answer.
    explicit SingleInstance(QString folder = {}, int answerTimeoutMs = 5000,
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this copy is to end: another copy runs (and was asked to
    // come to the front, with `token`, the launcher's activation token, when
    // there is one). Otherwise this one listens from now on.
    [[nodiscard]] bool handOverToRunningCopy(const QString &token = {});
    [[nodiscard]] Outcome outcome() const { return m_outcome; }
    // Why the rule could not be kept, for Unavailable.
    [[nodiscard]] QString problem() const { return m_problem; }

    [[nodiscard]] QString folder() const { return m_folder; }
    [[nodiscard]] QString serverName() const; // the socket's path
    // $XDG_RUNTIME_DIR/zentora when the runtime folder is the user's own and
    // private; else zentora/instance in the user's cache folder. Never a
    // shared folder such as /tmp.
    [[nodiscard]] static QString defaultFolder();

signals:
    // Another copy of the same user asked this one to come to the front;
    // `token` is what its launcher gave it for that (empty: none).
    void activationRequested(const QString &token);

private:
    bool openFolder();
    QByteArray address() const; // the socket as bind() and connect() take it
    Outcome askRunningCopy(const QString &token, bool *refused) const;
    bool listenHere();
    void acceptConnections();
    void readRequest(int fd);

    QString m_folder;
    int m_answerTimeoutMs;
    int m_dirFd = -1;
    int m_listenFd = -1;
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
    QSocketNotifier *m_notifier = nullptr;
    Outcome m_outcome = Outcome::NotAsked;
    QString m_problem;
};

} // namespace zentora::app
