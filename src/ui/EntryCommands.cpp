#include "ui/EntryCommands.h"

#include "desktop/Prompts.h"
#include "desktop/wallpaper/WallpaperSetter.h"
#include "store/EntryLine.h"
#include "store/FileSearch.h"
#include "ui/ApplyEntry.h"
#include "ui/Logging.h"
#include "ui/Messages.h"
#include "ui/TitleList.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTimer>

namespace zentora::ui {

using desktop::MessageAnswer;
using desktop::MessageStyle;

namespace {

const QString kConfirm = QStringLiteral("確認");
const QString kBitmapFilter
    = QStringLiteral("壁紙ファイル(*.BMP)|*.BMP|すべてのファイル(*.*)|*.*|");
// A walk that ends sooner shows no dialog, only the busy pointer.
constexpr int kProgressDelayMs = 500;

bool hasBitmapExtension(const QString &name)
{
    return name.right(4).toLower() == QLatin1String(".bmp");
}

} // namespace

EntryCommands::EntryCommands(store::Catalogue catalogue, desktop::Prompts &prompts,
                             wallpaper::WallpaperSetter &setter, TitleListView *list,
                             QWidget *window)
    : QObject(window)
    , m_catalogue(std::move(catalogue))
    , m_prompts(prompts)
    , m_setter(setter)
    , m_list(list)
    , m_window(window)
    , m_model(new TitleListModel(m_catalogue, this))
{
    m_list->setModel(m_model);
}

EntryCommands::~EntryCommands()
{
    // The model leaves the catalogue before the catalogue goes (children
    // would be deleted only after the members).
    delete m_model;
}

std::optional<QString> EntryCommands::commentAt(int row) const
{
    const std::optional<int> entry = m_model->entryAt(row);
    if (!entry)
        return std::nullopt;
    return m_catalogue.entry(*entry).comment;
}

bool EntryCommands::change(const std::function<store::ChangeResult(store::Conversion)> &write,
                           bool busy)
{
    const auto attempt = [&](store::Conversion conversion) {
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        store::ChangeResult r = write(conversion);
        if (busy)
            QGuiApplication::restoreOverrideCursor();
        return r;
    };
    store::ChangeResult result = attempt(store::Conversion::Refuse);
    if (result.status == store::ChangeResult::NeedsUtf8) {
        if (m_prompts.message(
                QStringLiteral("設定ファイルは Shift_JIS で書かれていますが、入力された文字には "
                               "Shift_JIS で保存できないものがあります。\r\n"
                               "設定ファイル全体を UTF-8 に変換して保存しますか？"),
                // Filling the entry dialog with Enter alone must not convert
                // the whole file unread.
                MessageStyle::QuestionOkCancelDefaultCancel, kConfirm)
            != MessageAnswer::Ok)
            return false;
        result = attempt(store::Conversion::ToUtf8);
    }
    if (result.status == store::ChangeResult::Failed) {
        reportWriteFailure(m_prompts, m_catalogue.path(), result.reason);
        return false;
    }
    return result.status == store::ChangeResult::Done;
}

QString EntryCommands::startFolder() const
{
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
        return m_lastFolder;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return folder;
}

void EntryCommands::addEntry()
{
    const QStringList paths
        = m_prompts.openFiles(m_window, QStringLiteral("壁紙の登録"), kBitmapFilter, startFolder(),
                              QStringLiteral("*.BMP"));
    if (paths.isEmpty())
        return;
    m_lastFolder = QFileInfo(paths.first()).absolutePath();
    // Each file through the entry dialog in turn, as a drop of them would.
    for (const QString &path : paths)
        registerIfNew(QDir::cleanPath(path));
}

void EntryCommands::registerDropped(const QStringList &names)
{
    for (const QString &name : names) {
        // Anything that is not a local path (a web address, plain text) is
        // refused like any other name that is not a bitmap.
        if (!hasBitmapExtension(name) || !QDir::isAbsolutePath(name)
            || name.startsWith(QLatin1String("//"))) {
            m_prompts.message(QStringLiteral("拡張子が違います - ") + name,
                              MessageStyle::ExclamationOk, kConfirm);
            continue;
        }
        // "/x/./one.bmp" and "/x/y/../one.bmp" are one file, as on the command line.
        registerIfNew(QDir::cleanPath(name));
    }
}

bool EntryCommands::mayUseFile(const QString &path, std::optional<int> self)
{
    if (!store::isStorablePath(path)) {
        m_prompts.message(
            QStringLiteral(
                "このファイル名には改行などの制御文字が含まれているため、登録できません。")
                + QStringLiteral("\r\n") + path,
            MessageStyle::StopOk, QStringLiteral("登録の中止"));
        return false;
    }
    const std::optional<int> known = m_catalogue.indexOfPath(path);
    if (known && known != self) {
        const store::Entry entry = m_catalogue.entry(*known);
        m_prompts.message(QStringLiteral("既に ") + entry.title
                              + QStringLiteral(" というタイトルで登録されています - ")
                              + store::keyToDisplayPath(entry.key),
                          MessageStyle::StopOk, QStringLiteral("登録の中止"));
        return false;
    }
    return true;
}

void EntryCommands::registerIfNew(const QString &path)
{
    if (!mayUseFile(path, std::nullopt))
        return;
    const EntryDialog::Save save = [this, path](const store::EntryDraft &fields) {
        return change([&](store::Conversion c) { return m_catalogue.add(path, fields, c); });
    };
    // The new title stands at its sorted place; the selection does not move.
    (void)openEntryDialog(path, store::EntryDraft{}, std::nullopt, save);
}

std::optional<store::EntryDraft> EntryCommands::openEntryDialog(const QString &path,
                                                                const store::EntryDraft &initial,
                                                                std::optional<int> self,
                                                                const EntryDialog::Save &save)
{
    EntryDialog dialog(
        m_prompts, path, initial,
        [this, self](const QString &title) { return m_catalogue.titleTakenByOther(title, self); },
        save, m_window);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return store::EntryDraft{dialog.title(), dialog.comment(), dialog.placement()};
}

std::optional<int> EntryCommands::selectedEntry(const QString &noSelection,
                                                const QString &noWallpaper)
{
    const int row = m_list->selectedRow();
    if (row < 0) {
        m_prompts.message(noSelection, MessageStyle::ExclamationOk, kConfirm);
        return std::nullopt;
    }
    const std::optional<int> entry = m_model->entryAt(row);
    if (!entry)
        m_prompts.message(noWallpaper, MessageStyle::ExclamationOk, kConfirm);
    return entry;
}

void EntryCommands::editEntry()
{
    const std::optional<int> index
        = selectedEntry(QStringLiteral("リストから登録変更する壁紙タイトルを選択してください。"),
                        QStringLiteral("(壁紙なし)は登録変更できません。"));
    if (!index)
        return;
    const store::Entry entry = m_catalogue.entry(*index);
    // A hand-edited position without a button of its own asks each time.
    const store::EntryDraft initial{entry.title, entry.comment,
                                    entry.placement().value_or(store::Placement::AskEachTime)};
    const int at = *index;
    const EntryDialog::Save save = [this, at](const store::EntryDraft &fields) {
        return change([&](store::Conversion c) { return m_catalogue.replace(at, fields, c); });
    };
    if (openEntryDialog(entry.path, initial, at, save))
        m_list->clearSelectionAndCurrent();
}

void EntryCommands::removeEntry()
{
    const std::optional<int> index
        = selectedEntry(QStringLiteral("リストから登録抹消する壁紙タイトルを選択してください。"),
                        QStringLiteral("(壁紙なし)は登録抹消できません。"));
    if (!index)
        return;
    if (m_prompts.message(m_catalogue.title(*index)
                              + QStringLiteral(" を抹消してもよろしいですか？"),
                          MessageStyle::QuestionOkCancel, kConfirm)
        != MessageAnswer::Ok)
        return;
    // A line that is still in the file stays in the list too.
    if (change([&](store::Conversion) { return m_catalogue.remove(*index); }))
        m_list->clearSelectionAndCurrent();
}

void EntryCommands::applySelected()
{
    const int row = m_list->selectedRow();
    if (row < 0)
        return;
    const std::optional<int> index = m_model->entryAt(row);
    if (!index) {
        // Whether or not the desktop takes it, nothing is shown.
        const wallpaper::ApplyResult result = m_setter.clear();
        if (!result)
            qCWarning(lcUi) << "the wallpaper was not removed:" << result.backend << result.reason;
        else
            emit wallpaperSet(QString());
        return;
    }
    const store::Entry entry = m_catalogue.entry(*index);
    const ApplyReport report
        = applyEntry({entry.path, entry.title, entry.placement()}, m_setter, m_prompts, m_window);
    if (report.outcome == ApplyOutcome::Applied)
        emit wallpaperSet(entry.path);
    else if (report.outcome == ApplyOutcome::Failed)
        emit wallpaperFailed();
}

void EntryCommands::relinkSelected()
{
    const std::optional<int> index = m_model->entryAt(m_list->selectedRow());
    if (!index)
        return;
    const store::Entry entry = m_catalogue.entry(*index);
    // Where the file was, if that folder is still there.
    const QString oldFolder = QFileInfo(entry.path).absolutePath();
    const QString folder
        = entry.path.startsWith(u'/') && QFileInfo(oldFolder).isDir() ? oldFolder : startFolder();
    const std::optional<QString> chosen
        = m_prompts.openFile(m_window, QStringLiteral("ファイルの場所を変更"), kBitmapFilter,
                             folder, QStringLiteral("*.BMP"));
    if (!chosen)
        return;
    const QString path = QDir::cleanPath(*chosen);
    m_lastFolder = QFileInfo(path).absolutePath();
    if (path == entry.path || !mayUseFile(path, *index))
        return;
    const int at = *index;
    (void)change([&](store::Conversion c) { return m_catalogue.relink({{at, path}}, c); });
}

void EntryCommands::relinkFromFolder()
{
    const QString noneMissing = QStringLiteral("ファイルが見つからない壁紙はありません。");
    // Asking for a folder is pointless when the last check found every file.
    if (m_model->missingFiles() && m_model->missingFiles()->isEmpty()) {
        m_prompts.message(noneMissing, MessageStyle::ExclamationOk, kConfirm);
        return;
    }
    const std::optional<QString> folder
        = m_prompts.chooseFolder(m_window, QStringLiteral("フォルダから探す"), startFolder());
    if (!folder)
        return;
    m_lastFolder = *folder;
    const std::optional<FolderSearch::Result> found = searchFolder(*folder);
    if (!found)
        return;
    if (found->missing.isEmpty()) {
        m_prompts.message(noneMissing, MessageStyle::ExclamationOk, kConfirm);
        return;
    }
    const store::RelinkPlan plan
        = store::planRelinks(found->missing, found->found, [this](const QString &path) {
              return m_catalogue.indexOfPath(path).has_value();
          });
    // By path: the catalogue may have changed while the folder was walked.
    QList<std::pair<int, QString>> relinks;
    for (const auto &[old, to] : plan.moves) {
        if (const std::optional<int> at = m_catalogue.indexOfPath(old))
            relinks.append({*at, to});
    }
    if (!relinks.isEmpty()
        && !change([&](store::Conversion c) { return m_catalogue.relink(relinks, c); }, true))
        return;
    const qsizetype stillMissing = found->missing.size() - relinks.size();
    const QString foundLine = relinks.isEmpty()
        ? QStringLiteral("ファイルは見つかりませんでした。")
        : QStringLiteral("%1 件のファイルが見つかりました。").arg(relinks.size());
    m_prompts.message(
        foundLine + QStringLiteral("\r\nまだ見つからないファイルは %1 件です。").arg(stillMissing),
        MessageStyle::ExclamationOk, kConfirm);
}

std::optional<FolderSearch::Result> EntryCommands::searchFolder(const QString &folder)
{
    FolderSearch search(m_catalogue.paths(), folder);
    QProgressDialog progress(QStringLiteral("フォルダ内のファイルを探しています..."),
                             QStringLiteral("ｷｬﾝｾﾙ"), 0, 0, m_window);
    progress.setObjectName(QStringLiteral("searchProgress"));
    progress.setWindowTitle(QStringLiteral("フォルダから探す"));
    progress.setModal(true);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QTimer later;
    later.setSingleShot(true);
    connect(&later, &QTimer::timeout, &progress, &QWidget::show);

    QEventLoop loop;
    connect(&search, &FolderSearch::done, &loop, &QEventLoop::quit);
    connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    // The busy pointer that still lets Cancel be clicked.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    later.start(kProgressDelayMs);
    loop.exec();
    QGuiApplication::restoreOverrideCursor();
    later.stop();
    progress.hide();
    if (!search.isDone()) {
        qCInfo(lcUi) << "the search of" << folder << "was cancelled";
        return std::nullopt;
    }
    return search.result();
}

} // namespace zentora::ui
