#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace zentora {

// One copy at a time, per user: the first copy listens on a local socket; a
// later copy connects, asks it to come to the front, and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` defaults to one derived from the user id.
    explicit SingleInstance(QString name = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // If another copy runs, asks it to come to the front and returns true.
    // Otherwise starts listening (removing a stale socket left by a crashed
    // copy) and returns false.
    bool handOverToRunningCopy();

    QString serverName() const { return m_name; }
    static QString defaultName();

signals:
    // Another copy asked this one to come to the front.
    void activationRequested();

private:
    bool askRunningCopy();
    void onNewConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
};

} // namespace zentora
