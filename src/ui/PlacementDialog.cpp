#include "ui/PlacementDialog.h"

#include "layout/Controls.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace zentora::ui {

namespace design = layout::design::change;

PlacementDialog::PlacementDialog(const QString &path, const QString &title, QWidget *parent)
    : FixedDialog(parent)
{
    setUpDialogFrame(this, design::kWindow);

    makeLabel(design::lblDummy, this);
    m_fileName = makeCaptionedLabel(design::Label1, design::lblFileName, this);
    m_title = makeCaptionedLabel(design::Label2, design::lblTitle, this);
    auto *frame = makeFrame(design::Frame1, this);
    m_centred = makeOption(design::optLocate1, frame);
    m_tiled = makeOption(design::optLocate2, frame);
    // ﾀｲﾄﾙ(&T) names a label that takes no input: its access key is left to
    // 並べて表示(&T), whose access key selects it (two owners of Alt+T would
    // only move the focus between them).
    findChild<QLabel *>(utf8(design::Label2.name))->setBuddy(nullptr);
    makeOptionGroup({m_centred, m_tiled});
    m_change = makeButton(design::cmdChange, this);
    m_cancel = makeButton(design::cmdCancel, this);

    layout::applyTabOrder(this, design::kControls);
    connect(m_change, &QPushButton::clicked, this, &PlacementDialog::change);
    // After the group's own filter, so this one sees the keys first.
    m_centred->installEventFilter(this);
    m_tiled->installEventFilter(this);

    adjustDialogForFont(this, design::kWindow);

    m_fileName->setText(fittedPath(path, this, m_fileName));
    m_title->setText(title);
    m_centred->setFocus();
}

QRadioButton *PlacementDialog::placementButton(store::Placement placement) const
{
    switch (placement) {
    case store::Placement::Centred:
        return m_centred;
    case store::Placement::Tiled:
        return m_tiled;
    case store::Placement::AskEachTime:
        break;
    }
    return nullptr;
}

bool PlacementDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Under GNOME, Xfce, MATE and Cinnamon Qt's desktop theme makes Enter
    // press the focused button, as GTK does: on an option button it would
    // press that button and never reach 変更. Enter there answers, as
    // everywhere else.
    if ((watched == m_centred || watched == m_tiled) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            m_change->click();
            return true;
        }
    }
    return FixedDialog::eventFilter(watched, event);
}

void PlacementDialog::change()
{
    m_placement = m_centred->isChecked() ? store::Placement::Centred : store::Placement::Tiled;
    accept();
}

} // namespace zentora::ui
