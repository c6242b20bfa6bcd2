// A ZENTORA.INI of its own for each test function, in a folder of the test
// program's own, written and read back byte for byte. For the Qt Test
// programs of the store (the fuzzers do not use it).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace zentora::storetest {

class SettingsFileFixture {
protected:
    QTemporaryDir m_dir;
    QString m_file;

    // Call from init(): the file's path, and no file there yet.
    void resetFile()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("ZENTORA.INI"));
        QFile::remove(m_file);
    }
    void put(const QByteArray &bytes)
    {
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // "<missing>" when there is no file, so that a comparison says so.
    QByteArray get() const
    {
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

} // namespace zentora::storetest
