#pragma once

#include "store/Catalogue.h"
#include "store/Placement.h"
#include "ui/DialogParts.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zentora::desktop {
class Prompts;
}

namespace zentora::ui {

// Registers a bitmap file in the catalogue, or edits its entry (frmAddDB).
// It checks what the user typed and hands the entry to its caller's save
// function, which writes it; the dialog itself never reads or writes the
// catalogue. Built anew for every showing.
class EntryDialog final : public FixedDialog {
    Q_OBJECT
public:
    // Whether an entry other than the one in the dialog has this title.
    using TitleTaken = std::function<bool(const QString &title)>;
    // Writes the checked entry; true when the dialog may close. On false the
    // dialog stays open (the function has told the user why).
    using Save = std::function<bool(const store::EntryDraft &entry)>;

    // `path` is the file as it is shown and previewed; `initial` what the
    // fields start with (empty for a new file).
    EntryDialog(desktop::Prompts &prompts, const QString &path, const store::EntryDraft &initial,
                TitleTaken titleTaken, Save save, QWidget *parent = nullptr);

    // What was saved, once exec() has returned Accepted.
    [[nodiscard]] const QString &title() const { return m_saved.title; }
    [[nodiscard]] const QString &comment() const { return m_saved.comment; }
    [[nodiscard]] store::Placement placement() const { return m_saved.placement; }

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QLabel *fileNameLabel() const { return m_fileName; }
    [[nodiscard]] QLineEdit *titleEdit() const { return m_title; }
    [[nodiscard]] QLineEdit *commentEdit() const { return m_comment; }
    [[nodiscard]] QRadioButton *placementButton(store::Placement placement) const;
    [[nodiscard]] QLabel *previewLabel() const { return m_preview; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void save();
    void showPreview();
    void refuse(const QString &message, QLineEdit *field);
    [[nodiscard]] store::Placement chosenPlacement() const;

    desktop::Prompts &m_prompts;
    QString m_path;
    TitleTaken m_titleTaken;
    Save m_saveEntry;
    store::EntryDraft m_saved;

    QLabel *m_fileName = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_comment = nullptr;
    QRadioButton *m_options[3] = {}; // by placement: ask each time, centred, tiled
    QLabel *m_preview = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace zentora::ui
