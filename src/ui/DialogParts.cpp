#include "ui/DialogParts.h"

#include "desktop/DialogFrame.h"
#include "layout/Controls.h"
#include "layout/Layout.h"
#include "layout/Twips.h"
#include "store/TextFit.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace zentora::ui {

using layout::design::Align;
using layout::design::ControlDesign;

namespace {

void place(QWidget *w, const ControlDesign &d)
{
    w->setObjectName(utf8(d.name));
    layout::placeTwips(w, d.rect);
    if (!d.visible)
        w->setVisible(false);
}

} // namespace

void FixedDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // The keyboard is the dialog's as it opens, also where the manager
        // would leave it elsewhere (a window from a program started without
        // a click): Enter answers at once. And the focus mark shows, as
        // after Tab, on the control that has it.
        setAttribute(Qt::WA_KeyboardFocusChange);
        activateWindow();
        layout::centreOnScreen(this);
        layout::centreOnScreenOnceFramed(this);
    }
}

void setUpDialogFrame(QDialog *dialog, const layout::design::WindowDesign &design)
{
    dialog->setObjectName(utf8(design.name));
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setWindowTitle(utf8(design.caption));
    desktop::keepDialogFrame(dialog, desktop::DialogFrameKind::Fixed);
    dialog->setFixedSize(layout::twipsToPixels(design.clientWidth),
                         layout::twipsToPixels(design.clientHeight));
}

QLabel *makeLabel(const ControlDesign &d, QWidget *parent)
{
    auto *label = new QLabel(utf8(d.caption), parent);
    place(label, d);
    switch (d.align) {
    case Align::Left:
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    case Align::Right:
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Align::Centre:
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        break;
    }
    if (*d.caption)
        label->setAccessibleName(layout::plainCaption(label->text()));
    return label;
}

QPushButton *makeButton(const ControlDesign &d, QDialog *dialog)
{
    auto *button = new QPushButton(utf8(d.caption), dialog);
    place(button, d);
    button->setAccessibleName(layout::plainCaption(button->text()));
    button->setDefault(d.defaultButton);
    if (d.cancelButton)
        QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
    return button;
}

QRadioButton *makeOption(const ControlDesign &d, QWidget *parent)
{
    auto *option = new QRadioButton(utf8(d.caption), parent);
    place(option, d);
    option->setChecked(d.selected);
    option->setAccessibleName(layout::plainCaption(option->text()));
    return option;
}

QGroupBox *makeFrame(const ControlDesign &d, QWidget *parent)
{
    auto *frame = new QGroupBox(utf8(d.caption), parent);
    place(frame, d);
    frame->setAccessibleName(layout::plainCaption(frame->title()));
    return frame;
}

namespace {

class OptionGroup final : public QObject {
public:
    OptionGroup(const QList<QRadioButton *> &options, QObject *parent)
        : QObject(parent)
        , m_options(options)
    {
        auto *group = new QButtonGroup(this);
        for (QRadioButton *option : m_options) {
            group->addButton(option);
            option->installEventFilter(this);
            connect(option, &QAbstractButton::toggled, this, &OptionGroup::fixTabStops);
        }
        fixTabStops();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            step = -1;
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            step = 1;
            break;
        default:
            return false;
        }
        const qsizetype at = m_options.indexOf(static_cast<QRadioButton *>(watched));
        if (at < 0 || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const qsizetype n = m_options.size();
        QRadioButton *next = m_options.at((at + step + n) % n);
        next->setChecked(true);
        next->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    void fixTabStops()
    {
        for (QRadioButton *option : m_options)
            option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }

    QList<QRadioButton *> m_options;
};

} // namespace

void makeOptionGroup(const QList<QRadioButton *> &topToBottom)
{
    if (!topToBottom.isEmpty())
        new OptionGroup(topToBottom, topToBottom.first()->parent());
}

QLabel *makeCaptionedLabel(const ControlDesign &caption, const ControlDesign &field,
                           QWidget *parent)
{
    QLabel *captionLabel = makeLabel(caption, parent);
    QLabel *label = makeLabel(field, parent);
    // Paths and titles are the user's text, never markup.
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(captionLabel->accessibleName());
    captionLabel->setBuddy(label);
    return label;
}

layout::LayoutDeltas adjustDialogForFont(QDialog *dialog,
                                         const layout::design::WindowDesign &design)
{
    const layout::LayoutDeltas d = layout::adjustLayoutForFont(
        dialog, layout::controlsInDesignOrder(dialog, design.controls));
    layout::growWindowBy(dialog, d.width, d.height);
    layout::widenToCaptions(dialog, layout::controlsInDesignOrder(dialog, design.controls));
    layout::growToHoldControls(dialog);
    layout::centreOnScreen(dialog);
    return d;
}

QString fittedPath(const QString &path, const QWidget *dialog, const QWidget *label)
{
    return store::fitPathToWidth(path, layout::geometryTwips(label).width, true,
                                 layout::measureIn(dialog->font()));
}

} // namespace zentora::ui
