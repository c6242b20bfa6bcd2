#pragma once

// Shared by the tests of the main window and the start: the load step over
// temporary folders with recording prompts and setter, and helpers for the
// entry dialog.

#include "ModalDriver.h"
#include "RecordingPrompts.h"
#include "RecordingSetter.h"
#include "app/Startup.h"
#include "store/Catalogue.h"
#include "store/Profile.h"
#include "ui/EntryCommands.h"
#include "ui/EntryDialog.h"
#include "ui/MainWindow.h"
#include "ui/TitleList.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace zentora::test {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// The rows of the main window's title list, "(壁紙なし)" among them.
inline QStringList titlesOf(const ui::MainWindow &window)
{
    const QAbstractItemModel *model = window.titleList()->model();
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, 0).data().toString();
    return out;
}

// The catalogue's entries as "key,title,comment,position" (and ",path" when
// the path is not the key's), in the list's order.
inline QStringList recordsOf(const ui::MainWindow &window)
{
    const store::Catalogue &c = window.entries()->catalogue();
    QStringList out;
    for (int i = 0; i < c.size(); ++i) {
        const store::Entry e = c.entry(i);
        out << e.key + u',' + store::makeEntryValue(e.key, e.title, e.comment, e.position, e.path);
    }
    return out;
}

// A [System] value of the settings file as it is on disk; none when missing.
inline std::optional<QString> systemValue(const QString &file, const QString &key)
{
    return store::findProfileValue(
        store::profileSectionValues(store::TextFile(readAll(file)), QStringLiteral("System")), key);
}

struct MainHarness {
    QTemporaryDir dir;
    RecordingPrompts prompts;
    RecordingSetter setter;
    app::StartupContext ctx{prompts, setter};

    MainHarness()
    {
        ctx.programDir = dir.filePath(QStringLiteral("bin"));
        ctx.configHome = dir.filePath(QStringLiteral("config"));
        ctx.home = dir.path();
        ctx.workingDir = dir.path();
    }
    QString settingsPath() const
    {
        return dir.filePath(QStringLiteral("config/zentora/ZENTORA.INI"));
    }
    QString helpPath() const { return dir.filePath(QStringLiteral("bin/ZENTORA.HLP")); }
};

// Fills and saves the entry dialog that is up.
inline void fillEntryDialog(QWidget *dialog, const QString &title, const QString &comment,
                            int position)
{
    auto *t = dialog->findChild<QLineEdit *>(QStringLiteral("txtTitle"));
    auto *c = dialog->findChild<QLineEdit *>(QStringLiteral("txtComment"));
    QVERIFY(t && c);
    t->setText(title);
    c->setText(comment);
    auto *opt = dialog->findChild<QAbstractButton *>(QStringLiteral("optLocate%1").arg(position));
    QVERIFY(opt);
    opt->setChecked(true);
    auto *save = dialog->findChild<QAbstractButton *>(QStringLiteral("cmdSave"));
    QVERIFY(save);
    save->click();
}

inline void cancelDialog(QWidget *dialog)
{
    auto *cancel = dialog->findChild<QAbstractButton *>(QStringLiteral("cmdCancel"));
    QVERIFY(cancel);
    cancel->click();
}

} // namespace zentora::test
