#pragma once

#include "desktop/FontChoice.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace zentora::desktop {

// The message boxes the program shows. The values are those of the Windows
// message box, which the design quotes.
enum class MessageStyle : int {
    StopOk = 16, // stop icon, OK
    QuestionOkCancel = 33, // question icon, OK and Cancel
    // The same with Cancel as the default button (33 + the second button as
    // default, 256): for a question whose OK does what cannot be undone.
    QuestionOkCancelDefaultCancel = 289,
    ExclamationOk = 48, // exclamation icon, OK
};

enum class MessageAnswer { Ok, Cancel };

// The questions the program puts to the user in the toolkit's own dialogs.
// Every one is modal: it returns once the user has answered.
class Prompts {
public:
    virtual ~Prompts() = default;

    // A message box with the system's sound. Esc, or closing the box another
    // way, answers Cancel where there is a Cancel button, else OK.
    virtual MessageAnswer message(const QString &text, MessageStyle style, const QString &caption)
        = 0;

    // Chooses an existing file. `filterPairs` is "description|pattern|"
    // pairs; `initialName` is a pattern or a file name to start with.
    // Empty when cancelled.
    [[nodiscard]] virtual std::optional<QString>
    openFile(QWidget *owner, const QString &title, const QString &filterPairs,
             const QString &folder, const QString &initialName)
        = 0;
    // The same dialog choosing one file or several; empty when cancelled.
    [[nodiscard]] virtual QStringList openFiles(QWidget *owner, const QString &title,
                                                const QString &filterPairs, const QString &folder,
                                                const QString &initialName)
        = 0;

    // Chooses an existing folder, starting in `folder`; empty when cancelled.
    [[nodiscard]] virtual std::optional<QString> chooseFolder(QWidget *owner, const QString &title,
                                                              const QString &folder)
        = 0;

    // The font dialog with effects and text colour; empty when cancelled.
    [[nodiscard]] virtual std::optional<FontChoice> chooseFont(QWidget *owner,
                                                               const FontChoice &initial)
        = 0;

    // The colour dialog; `initial` and the answer are Windows colour values.
    [[nodiscard]] virtual std::optional<qint32> chooseColour(QWidget *owner, qint32 initial) = 0;
};

// The prompts as Qt's dialogs and message boxes, in the program's Japanese.
class QtPrompts final : public Prompts {
public:
    MessageAnswer message(const QString &text, MessageStyle style, const QString &caption) override;
    [[nodiscard]] std::optional<QString> openFile(QWidget *owner, const QString &title,
                                                  const QString &filterPairs, const QString &folder,
                                                  const QString &initialName) override;
    [[nodiscard]] QStringList openFiles(QWidget *owner, const QString &title,
                                        const QString &filterPairs, const QString &folder,
                                        const QString &initialName) override;
    [[nodiscard]] std::optional<QString> chooseFolder(QWidget *owner, const QString &title,
                                                      const QString &folder) override;
    [[nodiscard]] std::optional<FontChoice> chooseFont(QWidget *owner,
                                                       const FontChoice &initial) override;
    [[nodiscard]] std::optional<qint32> chooseColour(QWidget *owner, qint32 initial) override;
};

} // namespace zentora::desktop
