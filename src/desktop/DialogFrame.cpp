#include "desktop/DialogFrame.h"

#include "desktop/Logging.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace zentora::desktop {

namespace {

// The Motif window-manager hints, as window managers read them.
constexpr quint32 kHintFunctions = 1u << 0;
constexpr quint32 kHintDecorations = 1u << 1;
constexpr quint32 kFunctionMove = 1u << 2;
constexpr quint32 kFunctionClose = 1u << 5;
constexpr quint32 kDecorationBorder = 1u << 1;
constexpr quint32 kDecorationTitle = 1u << 3;
constexpr quint32 kDecorationMenu = 1u << 4;

void writeMotifHints(QWidget *dialog, DialogFrameKind kind)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const char name[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t *atom
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom) {
        qCWarning(lcDesktop) << "no" << name << "atom";
        return;
    }
    const bool fixed = kind == DialogFrameKind::Fixed;
    const quint32 functions = fixed ? kFunctionMove : kFunctionMove | kFunctionClose;
    const quint32 decorations = fixed ? kDecorationBorder | kDecorationTitle
                                      : kDecorationBorder | kDecorationTitle | kDecorationMenu;
    const quint32 hints[5] = {kHintFunctions | kHintDecorations, functions, decorations, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(dialog->winId()), atom->atom,
                        atom->atom, 32, 5, hints);
    xcb_flush(c);
    std::free(atom);
}

// Fixed at its size, without the grips Qt's dialogs draw (the font dialog
// has one of its own chooser's too, in its middle) that would seem to offer
// resizing it still.
void holdSize(QWidget *dialog)
{
    if (auto *d = qobject_cast<QDialog *>(dialog))
        d->setSizeGripEnabled(false);
    for (QDialog *inner : dialog->findChildren<QDialog *>()) {
        if (!inner->isWindow())
            inner->setSizeGripEnabled(false);
    }
    dialog->setFixedSize(dialog->size());
}

class FrameKeeper final : public QObject {
public:
    FrameKeeper(QWidget *dialog, DialogFrameKind kind)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_kind(kind)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_dialog)
            return false;
        if (event->type() == QEvent::Show) {
            // Laid out and sized for its font and screen, not mapped yet:
            // the manager reads the size and the frame it is to draw before
            // it draws it.
            if (m_kind == DialogFrameKind::Closable)
                holdSize(m_dialog);
            writeMotifHints(m_dialog, m_kind);
        } else if (event->type() == QEvent::WindowStateChange
                   && m_dialog->windowState() & Qt::WindowMinimized && m_dialog->isVisible()) {
            qCInfo(lcDesktop) << "a dialog was minimised; shown again";
            QTimer::singleShot(0, m_dialog, [dialog = QPointer<QWidget>(m_dialog)] {
                if (!dialog || !dialog->isVisible())
                    return;
                if (QWidget *owner
                    = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr) {
                    if (owner->isMinimized())
                        owner->showNormal();
                }
                dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
                dialog->show();
                dialog->raise();
                dialog->activateWindow();
            });
        }
        return false;
    }

private:
    QWidget *m_dialog;
    DialogFrameKind m_kind;
};

} // namespace

void keepDialogFrame(QWidget *dialog, DialogFrameKind kind)
{
    if (dialog && dialog->isWindow())
        new FrameKeeper(dialog, kind);
}

} // namespace zentora::desktop
