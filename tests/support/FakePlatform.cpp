#include "FakePlatform.h"

#include "store/Profile.h"

namespace zentora::test {

namespace {
QString flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }
QString num(qint64 n) { return QString::number(n); }
QString handle(quintptr h) { return QString::number(quint64(h)); }
} // namespace

QStringList FakePlatform::ops() const
{
    QStringList result;
    for (const Call &c : calls)
        result << c.op;
    return result;
}

int FakePlatform::count(const QString &op) const
{
    int n = 0;
    for (const Call &c : calls)
        n += c.op == op;
    return n;
}

FakePlatform::Call FakePlatform::last(const QString &op) const
{
    for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
        if (it->op == op)
            return *it;
    }
    return Call();
}

void FakePlatform::setTextMetrics(int charWidthPx, int heightPx)
{
    m_charWidth = charWidthPx;
    m_height = heightPx;
}

quintptr FakePlatform::simulateDrop(const QStringList &names, DropHook *hook)
{
    const quintptr h = drops.add(names);
    if (hook && hook->watchedMessages.contains(kDropFilesMessage))
        emit hook->message(kDropFilesMessage, h);
    return h;
}

void FakePlatform::record(const QString &op, const QStringList &args, QWidget *widget)
{
    calls.append(Call{op, args, widget});
}

bool FakePlatform::GetFCHALVersion(int &outMajor, int &outMinor)
{
    record(QStringLiteral("GetFCHALVersion"), {});
    if (versionCallFails)
        return false;
    outMajor = major;
    outMinor = minor;
    return true;
}

int FakePlatform::SetWallPaper(const QString &path, int style)
{
    record(QStringLiteral("SetWallPaper"), {path, num(style)});
    return wallpaperResult;
}

int FakePlatform::SoundMsgBoxEx(const QString &text, int style, const QString &caption)
{
    record(QStringLiteral("SoundMsgBoxEx"), {text, num(style), caption});
    if (onMessageBox)
        onMessageBox();
    return msgBoxAnswers.isEmpty() ? kMsgResultOk : msgBoxAnswers.takeFirst();
}

int FakePlatform::DLGFileOpenEx(QWidget *owner, const QString &title, const QString &filter,
                                const QString &initialFolder, QString &fileBuffer)
{
    record(QStringLiteral("DLGFileOpenEx"), {title, filter, initialFolder, fileBuffer}, owner);
    if (fileToChoose.isEmpty())
        return 0;
    fileBuffer = fileToChoose;
    return int(fileBuffer.size());
}

int FakePlatform::DelProfileEntry(const QString &section, const QString &key,
                                  const QString &settingsFile, QString *error)
{
    record(QStringLiteral("DelProfileEntry"), {section, key, settingsFile});
    const store::WriteResult r = store::DelProfileEntry(section, key, settingsFile);
    if (error)
        *error = r.error;
    return r.ok ? 1 : 0;
}

void FakePlatform::InitDragDropEx(QWidget *window, DropHook *hook)
{
    record(QStringLiteral("InitDragDropEx"), {}, window);
    dropWindow = window;
    dropHook = hook;
}

int FakePlatform::GetDragDropInfo(quintptr drop, int &unused)
{
    record(QStringLiteral("GetDragDropInfo"), {handle(drop)});
    unused = 0;
    return drops.count(drop);
}

QString FakePlatform::GetDragDropFileEx(quintptr drop, int number)
{
    record(QStringLiteral("GetDragDropFileEx"), {handle(drop), num(number)});
    return drops.name(drop, number);
}

void FakePlatform::RemoveDragDrop(quintptr drop)
{
    record(QStringLiteral("RemoveDragDrop"), {handle(drop)});
    drops.remove(drop);
}

int FakePlatform::DLGFontEx(QWidget *owner, FontChoice &font)
{
    record(QStringLiteral("DLGFontEx"),
           {font.faceName, num(font.size), flag(font.bold), flag(font.italic),
            flag(font.underline), flag(font.strikeout), num(font.color)},
           owner);
    if (!fontAnswer)
        return 0;
    font = *fontAnswer;
    return 1;
}

int FakePlatform::DLGColorEx(QWidget *owner, qint32 &color)
{
    record(QStringLiteral("DLGColorEx"), {num(color)}, owner);
    if (!colorAnswer)
        return 0;
    color = *colorAnswer;
    return 1;
}

int FakePlatform::WindowTopMost(QWidget *window, bool topMost)
{
    record(QStringLiteral("WindowTopMost"), {flag(topMost)}, window);
    return topMostResult;
}

int FakePlatform::OpenHelp(QWidget *owner, const QString &helpFile)
{
    record(QStringLiteral("OpenHelp"), {helpFile}, owner);
    return helpResult;
}

int FakePlatform::OpenWinHelpUsage(QWidget *owner)
{
    record(QStringLiteral("OpenWinHelpUsage"), {}, owner);
    return helpUsageResult;
}

int FakePlatform::CloseHelp(QWidget *owner)
{
    record(QStringLiteral("CloseHelp"), {}, owner);
    return closeHelpResult;
}

QSize FakePlatform::GetTextExtent(const QFont &font, const QString &text)
{
    record(QStringLiteral("GetTextExtent"), {font.family(), num(font.pointSize()), text});
    return QSize(int(text.size()) * m_charWidth, m_height);
}

} // namespace zentora::test
