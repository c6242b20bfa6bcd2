#pragma once

#include "store/Placement.h"
#include "ui/DialogParts.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace zentora::ui {

// Asks how a wallpaper is to be shown when its entry leaves it to the moment
// (frmChange): centred or tiled. Built anew for every showing, so centre is
// selected each time. Cancelling is exec() returning Rejected.
class PlacementDialog final : public FixedDialog {
    Q_OBJECT
public:
    // `path` is shown shortened to fit; `title` as it is, and may be empty.
    PlacementDialog(const QString &path, const QString &title, QWidget *parent = nullptr);

    // Centred or Tiled, once exec() has returned Accepted.
    [[nodiscard]] store::Placement placement() const { return m_placement; }

    // Centred or Tiled; nullptr for AskEachTime, which has no button here.
    [[nodiscard]] QRadioButton *placementButton(store::Placement placement) const;
    [[nodiscard]] QPushButton *changeButton() const { return m_change; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QLabel *fileNameLabel() const { return m_fileName; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void change();

    store::Placement m_placement = store::Placement::Centred;
    QLabel *m_fileName = nullptr;
    QLabel *m_title = nullptr;
    QRadioButton *m_centred = nullptr;
    QRadioButton *m_tiled = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace zentora::ui
