#include "ui/EntryDialog.h"

#include "desktop/Prompts.h"
#include "desktop/wallpaper/Backend.h"
#include "desktop/wallpaper/Picture.h"
#include "desktop/wallpaper/QtPictureReader.h"
#include "layout/Controls.h"
#include "layout/Twips.h"
#include "store/EntryLine.h"
#include "store/Profile.h"
#include "ui/AfterFirstPaint.h"

#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <limits>
#include <vector>

namespace zentora::ui {

namespace design = layout::design::addDb;

using store::Placement;

namespace {

const QString kConfirmCaption = QStringLiteral("確認");

bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isLineBreaking(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator;
}

// A text box that selects its whole text whenever it receives the focus, and
// hands Enter to the dialog instead of inserting anything. Like a classic
// single-line box it holds no line breaks: pasted ones (and other control
// characters, which would tear the settings line) become blanks.
class EntryField final : public QLineEdit {
public:
    EntryField(std::function<void()> onEnter, QWidget *parent)
        : QLineEdit(parent)
        , m_onEnter(std::move(onEnter))
    {
        connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (std::none_of(text.cbegin(), text.cend(), isLineBreaking))
                return;
            QString clean = text;
            std::replace_if(clean.begin(), clean.end(), isLineBreaking, QLatin1Char(' '));
            const int cursor = cursorPosition();
            setText(clean);
            setCursorPosition(cursor);
        });
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        selectAll();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (isEnter(event)) {
            event->accept();
            m_onEnter();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    std::function<void()> m_onEnter;
};

// The picture's pixels for the preview box: every pixel up to kPreviewSide
// on the longer side, every n-th beyond (the box is far smaller), so that a
// large picture is not copied whole once more.
constexpr int kPreviewSide = 1024;

QImage previewImage(const wallpaper::Picture &picture)
{
    const int step
        = (std::max(picture.width(), picture.height()) + kPreviewSide - 1) / kPreviewSide;
    const int width = (picture.width() + step - 1) / step;
    const int height = (picture.height() + step - 1) / step;
    QImage image(width, height, QImage::Format_RGB32);
    std::vector<quint32> row(size_t(picture.width()));
    for (int y = 0; y < height; ++y) {
        picture.readRow(y * step, 0, picture.width(), row.data());
        auto *out = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = row[size_t(x) * size_t(step)];
    }
    return image;
}

QLineEdit *makeField(const layout::design::ControlDesign &d, QLabel *caption,
                     std::function<void()> onEnter, QWidget *parent)
{
    auto *field = new EntryField(std::move(onEnter), parent);
    field->setObjectName(utf8(d.name));
    layout::placeTwips(field, d.rect);
    field->setMaxLength(std::numeric_limits<int>::max()); // no limit of our own
    field->setAccessibleName(caption->accessibleName());
    caption->setBuddy(field);
    return field;
}

} // namespace

EntryDialog::EntryDialog(desktop::Prompts &prompts, const QString &path,
                         const store::EntryDraft &initial, TitleTaken titleTaken, Save save,
                         QWidget *parent)
    : FixedDialog(parent)
    , m_prompts(prompts)
    , m_path(path)
    , m_titleTaken(std::move(titleTaken))
    , m_saveEntry(std::move(save))
{
    setUpDialogFrame(this, design::kWindow);

    makeLabel(design::lblDummy, this);
    m_fileName = makeCaptionedLabel(design::Label1, design::lblFileName, this);
    m_title = makeField(
        design::txtTitle, makeLabel(design::Label2, this),
        [this] { m_comment->setFocus(Qt::OtherFocusReason); }, this);
    m_comment = makeField(
        design::txtComment, makeLabel(design::lblComment, this),
        [this] { m_save->setFocus(Qt::OtherFocusReason); }, this);

    auto *frame = makeFrame(design::Frame1, this);
    m_options[0] = makeOption(design::optLocate0, frame);
    m_options[1] = makeOption(design::optLocate1, frame);
    m_options[2] = makeOption(design::optLocate2, frame);
    for (QRadioButton *option : m_options)
        option->installEventFilter(this);
    makeOptionGroup({m_options[0], m_options[1], m_options[2]});

    m_preview = makeLabel(design::imgBMP, this);
    m_preview->setScaledContents(true); // stretched, aspect ratio not kept
    m_preview->setAccessibleName(QStringLiteral("プレビュー"));

    // No default button: Enter is routed by hand, and a focused button takes
    // Enter as a press (see eventFilter).
    m_save = makeButton(design::cmdSave, this);
    m_save->setAutoDefault(false);
    m_save->installEventFilter(this);
    m_cancel = makeButton(design::cmdCancel, this);
    m_cancel->setAutoDefault(false);
    m_cancel->installEventFilter(this);

    layout::applyTabOrder(this, design::kControls);
    connect(m_save, &QPushButton::clicked, this, &EntryDialog::save);

    const layout::LayoutDeltas d = adjustDialogForFont(this, design::kWindow);
    // The line height, and the frame Qt draws around it: the text never
    // touches the frame, whatever the font and scale.
    for (QLineEdit *field : {m_title, m_comment}) {
        const int border = field->minimumSizeHint().height() - field->fontMetrics().height();
        field->resize(field->width(), layout::twipsToPixels(d.lineHeight) + std::max(0, border));
    }

    m_fileName->setText(fittedPath(m_path, this, m_fileName));
    m_title->setText(initial.title);
    m_comment->setText(initial.comment);
    placementButton(initial.placement)->setChecked(true);

    // The preview is read once the dialog is up: decoding the picture need
    // not hold up the dialog's opening.
    afterFirstPaint(this, [this] { showPreview(); });

    m_title->setFocus(Qt::OtherFocusReason);
}

void EntryDialog::showPreview()
{
    // Decoded as the wallpaper would be: what shows here is what the desktop
    // gets, and a file that cannot be set says why instead.
    const wallpaper::LoadedPicture loaded = wallpaper::Picture::load(
        m_path, wallpaper::kBackgroundColour, &wallpaper::readOtherFormatWithQt);
    if (loaded.result == wallpaper::LoadResult::Ok) {
        m_preview->setPixmap(QPixmap::fromImage(previewImage(loaded.picture)));
        return;
    }
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setWordWrap(true);
    m_preview->setText(loaded.reason);
}

QRadioButton *EntryDialog::placementButton(Placement placement) const
{
    return m_options[store::digitOf(placement)];
}

Placement EntryDialog::chosenPlacement() const
{
    for (const Placement p : {Placement::AskEachTime, Placement::Centred, Placement::Tiled}) {
        if (placementButton(p)->isChecked())
            return p;
    }
    return Placement::AskEachTime;
}

void EntryDialog::refuse(const QString &message, QLineEdit *field)
{
    m_prompts.message(message, desktop::MessageStyle::ExclamationOk, kConfirmCaption);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void EntryDialog::save()
{
    store::EntryDraft entry;
    entry.title = store::withoutTrailingSpaces(m_title->text());
    if (entry.title.isEmpty())
        return refuse(QStringLiteral("壁紙のタイトルを入力してください。"), m_title);
    if (entry.title == store::kNoWallpaperTitle)
        return refuse(QStringLiteral("指定したタイトルは使用できません。\r\n"
                                     "システムで予約されています。"),
                      m_title);
    if (entry.title.contains(QLatin1Char(',')))
        return refuse(QStringLiteral("タイトルに , は使用できません。"), m_title);

    entry.comment = store::withoutTrailingSpaces(m_comment->text());
    if (entry.comment.contains(QLatin1Char(',')))
        return refuse(QStringLiteral("コメントに , は使用できません。"), m_comment);

    if (m_titleTaken(entry.title))
        return refuse(QStringLiteral("指定したタイトルは、既に別の壁紙で登録されています。\r\n"
                                     "別のタイトルを入力してください。"),
                      m_title);

    entry.placement = chosenPlacement();
    if (!m_saveEntry(entry))
        return;
    m_saved = entry;
    accept();
}

bool EntryDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (isEnter(event)) {
        if (watched == m_save || watched == m_cancel) {
            static_cast<QPushButton *>(watched)->click();
            return true;
        }
        for (QRadioButton *option : m_options) {
            if (watched == option) {
                m_save->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zentora::ui
