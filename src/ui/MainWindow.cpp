#include "ui/MainWindow.h"

#include "desktop/Activation.h"

#include "desktop/DroppedNames.h"
#include "desktop/Help.h"
#include "desktop/Prompts.h"
#include "desktop/StayOnTop.h"
#include "layout/Controls.h"
#include "layout/Designs.h"
#include "layout/Layout.h"
#include "layout/Twips.h"
#include "ui/AboutDialog.h"
#include "ui/AfterFirstPaint.h"
#include "ui/CommentPopup.h"
#include "ui/EntryCommands.h"
#include "ui/EntryMarks.h"
#include "ui/ListMenu.h"
#include "ui/MainMenu.h"
#include "ui/ProgramIcon.h"
#include "ui/TitleList.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>

#include <functional>

namespace zentora::ui {

namespace design = layout::design::main;

MainWindow::MainWindow(store::Locations files, store::Catalogue catalogue,
                       desktop::Prompts &prompts, wallpaper::WallpaperSetter &setter,
                       QWidget *parent)
    : QMainWindow(parent)
    , m_files(std::move(files))
    , m_prompts(prompts)
    , m_client(new QWidget(this))
    , m_list(new TitleListView(m_client))
    , m_popup(new CommentPopup(
          m_list, [this](int row) { return m_entries->commentAt(row); }, m_client))
    , m_menu(new MainMenu(this))
    , m_entries(new EntryCommands(std::move(catalogue), prompts, setter, m_list, this))
    , m_help(new desktop::Help(this))
    , m_listMenu(new ListMenu(m_list, m_entries, this))
    , m_marks(new EntryMarks(m_entries->catalogue(), m_entries->model(), this, m_list))
    , m_appearance(m_list, m_popup)
{
    setObjectName(QString::fromUtf8(design::kWindow.name));
    setWindowTitle(QString::fromUtf8(design::kCaption));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    m_client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_client);
    layout::addProbeLabel(m_client);

    m_popup->raise();
    // lstBmpDB is the only control that takes the focus.
    setFocusProxy(m_list);

    connectMenu();
    connect(m_list, &QAbstractItemView::doubleClicked, m_entries, &EntryCommands::applySelected);
    connect(m_entries, &EntryCommands::wallpaperSet, m_marks, &EntryMarks::wallpaperSet);
    connect(m_entries, &EntryCommands::wallpaperFailed, m_marks, &EntryMarks::setFailed);

    resize(layout::twipsToPixels(design::kClientWidth),
           layout::twipsToPixels(design::kClientHeight) + menuBar()->sizeHint().height());
}

MainWindow::~MainWindow()
{
    // Its file check reads the catalogue, which the entry commands own and
    // which, made first, would go first.
    delete m_marks;
}

void MainWindow::connectMenu()
{
    const struct {
        const char *name;
        std::function<void()> run;
    } commands[] = {
        {"mnuDBAdd", [this] { m_entries->addEntry(); }},
        {"mnuDBRep", [this] { m_entries->editEntry(); }},
        {"mnuDBDel", [this] { m_entries->removeEntry(); }},
        {"mnuExit", [this] { close(); }},
        {"mnuWindowTop",
         [this] {
             desktop::setStaysOnTop(this, isChecked(u"mnuWindowTop"));
             m_help->followStaysOnTop();
         }},
        {"mnuFont", [this] { chooseFont(); }},
        {"mnuBackColor", [this] { m_appearance.chooseBackground(m_prompts, this); }},
        {"mnuSaveLocate", [this] { toggleSaveOnExit(); }},
        {"mnuAppHelp", [this] { showHelpContents(); }},
        {"mnuHelpUsage", [this] { m_help->showUsage(); }},
        {"mnuAbout", [this] { showAbout(); }},
    };
    for (const auto &command : commands)
        connect(action(QString::fromLatin1(command.name)), &QAction::triggered, this, command.run);
}

void MainWindow::followLastWallpaper(const QString &stateFile)
{
    m_marks->followStateFile(stateFile);
}

QAction *MainWindow::action(QStringView name) const
{
    return m_menu->action(name);
}

bool MainWindow::isChecked(QStringView name) const
{
    return action(name)->isChecked();
}

QList<QObject *> MainWindow::designControls() const
{
    QList<QObject *> controls = layout::controlsInDesignOrder(centralWidget(), design::kControls);
    for (QAction *a : m_menu->actions())
        controls.append(a);
    return controls;
}

void MainWindow::applySettings(const store::StoredSettings &settings)
{
    layout::setClientSizeTwips(m_list, settings.widthTwips, settings.heightTwips);
    action(u"mnuSaveLocate")->setChecked(settings.optionSave);
    m_appearance.apply(settings);
}

int MainWindow::clientHeight() const
{
    return height() - (menuWidget() ? menuWidget()->sizeHint().height() : 0);
}

void MainWindow::sizeAroundList()
{
    const int border = height() - clientHeight();
    resize(m_list->width(), m_list->height() + border);
}

void MainWindow::fitWindowToList()
{
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    sizeAroundList();
}

void MainWindow::handleResize()
{
    if (!m_resizeEnabled || (windowState() & Qt::WindowMinimized))
        return;
    m_resizeEnabled = false;
    const int ch = clientHeight();
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        // A maximised window keeps its size; the list fills it.
        m_maximisedSize = size();
        m_list->setGeometry(0, 0, width(), ch);
    } else if (m_awaitingRestore && nearMaximisedSize()) {
        // Restored, but the manager has not given back the size from before
        // yet: fitting now would ask for the maximised size and keep it.
        m_list->setGeometry(0, 0, width(), ch);
    } else {
        m_awaitingRestore = false;
        // The list shows whole lines only, so it may come out lower than
        // asked; the window follows it.
        m_list->setGeometry(0, 0, width(), m_list->wholeLineHeight(ch));
        const int border = height() - ch;
        if (height() != m_list->height() + border)
            fitHeightToList();
    }
    m_resizeEnabled = true;
}

void MainWindow::fitHeightToList()
{
    const auto fit = [this] {
        if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
            return;
        const int border = height() - clientHeight();
        if (height() != m_list->height() + border)
            resize(width(), m_list->height() + border);
    };
    // Under an X window manager, asked once the events at hand are through:
    // one that maximises a window tells its new size before its new state
    // (xfwm4), and a request now would become the size it restores to.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QTimer::singleShot(0, this, fit);
    else
        fit();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    handleResize();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // A window manager says "restored" before it gives back the size from
    // before, and at a scale the size it says may be a pixel off the
    // maximised one: the resize that follows fits the window, or, if none
    // comes, the window is fitted as it is a moment later.
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    const Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (change->oldState() & large && !(windowState() & large)) {
        m_awaitingRestore = true;
        QTimer::singleShot(1000, this, [this] {
            if (!m_awaitingRestore)
                return;
            m_awaitingRestore = false;
            handleResize();
        });
    }
    handleResize();
}

bool MainWindow::nearMaximisedSize() const
{
    // A pixel or two of the scale's rounding.
    return qAbs(width() - m_maximisedSize.width()) <= 2
        && qAbs(height() - m_maximisedSize.height()) <= 2;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The icon's drawing is loaded once the list has been painted the first
    // time, so that reading it holds up neither the mapping of the window
    // nor its first paint.
    if (!m_iconSet) {
        m_iconSet = true;
        // Centred by the outer frame, once the window manager has framed it.
        layout::centreOnScreenOnceFramed(this);
        afterFirstPaint(m_list->viewport(), [this] {
            const QIcon icon = programIcon();
            QApplication::setWindowIcon(icon);
            setWindowIcon(icon);
        });
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A close request is never refused.
    saveForExit();
    event->accept();
}

void MainWindow::saveForExit()
{
    if (isChecked(u"mnuSaveLocate")) {
        const QList<store::ProfileValue> values = store::settingsValues(m_appearance.settings());
        (void)m_entries->change(
            [&](store::Conversion c) { return m_entries->catalogue().writeSystem(values, c); },
            true);
    }
    m_help->close();
}

void MainWindow::bringToFront(const QString &activationToken)
{
    // The user's keys belong to the dialog that waits for an answer.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal == this)
        modal = nullptr;
    if (modal && desktop::tokenIsSingleUse()) {
        // A token the compositor honours once: the dialog's, which it shows
        // over this window. Spent on this window, the dialog's request would
        // be refused and the keys stay here, blocked.
        desktop::showRestored(this);
        desktop::bringToFront(modal, activationToken);
        return;
    }
    desktop::bringToFront(this, activationToken);
    if (modal)
        desktop::bringToFront(modal, activationToken);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (desktop::mayCarryNames(event->mimeData()))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QStringList names = desktop::droppedNames(event->mimeData());
    if (names.isEmpty())
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // After the drop has completed: the entry dialogs it opens must not hold
    // up the program the files were dragged from.
    QTimer::singleShot(0, m_entries,
                       [entries = m_entries, names] { entries->registerDropped(names); });
}

void MainWindow::chooseFont()
{
    if (m_appearance.chooseFont(m_prompts, this))
        fitWindowToList();
}

void MainWindow::toggleSaveOnExit()
{
    // The action's check mark has already been inverted by the click.
    const store::ProfileValue value = store::optionSaveValue(isChecked(u"mnuSaveLocate"));
    (void)m_entries->change(
        [&](store::Conversion c) { return m_entries->catalogue().writeSystem({value}, c); });
}

void MainWindow::showHelpContents()
{
    // A missing document shows nothing; the log says why.
    m_help->showContents(m_files.helpFile);
}

void MainWindow::showAbout()
{
    AboutDialog box(this);
    box.exec();
}

} // namespace zentora::ui
