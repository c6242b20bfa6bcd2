#include "desktop/FontDialog.h"

#include "desktop/ButtonTexts.h"
#include "desktop/Colour.h"
#include "desktop/FontStyleNames.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <tuple>

namespace zentora::desktop {

namespace {

constexpr qint32 rgb(int r, int g, int b)
{
    return qint32(r | (g << 8) | (b << 16));
}

constexpr int kValueRole = Qt::UserRole; // the item's Windows colour value
constexpr int kOtherRole = Qt::UserRole + 1; // marks the "その他..." item

QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// The family's style that best matches the wanted weight and slant. Setting
// only bold and italic is not enough: QFontDialog looks the style up by name,
// and a generated name such as "Normal" is missing from families that call
// it "Book" or "Regular", which leaves some other style selected.
QString bestStyle(const QString &family, bool bold, bool italic)
{
    QString best;
    int bestScore = INT_MAX;
    const int wantedWeight = bold ? QFont::Bold : QFont::Normal;
    for (const QString &style : QFontDatabase::styles(family)) {
        int score = qAbs(QFontDatabase::weight(family, style) - wantedWeight);
        // italic() is false for oblique faces; the font's style tells both.
        const bool slanted = QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal;
        if (slanted != italic)
            score += 1000;
        for (const char *width : {"Condensed", "Expanded", "Narrow", "Wide", "Compressed"}) {
            if (style.contains(QLatin1String(width), Qt::CaseInsensitive))
                score += 50;
        }
        if (score < bestScore) {
            bestScore = score;
            best = style;
        }
    }
    return best;
}

// Shows the style list's names in Japanese. Only what is shown: Qt's dialog
// finds the style it makes the font of by the list's own name.
class JapaneseStyleNames final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        return japaneseStyleName(value.toString());
    }
};

// The family, style and size lists, in this order.
QListView *styleList(QFontDialog *chooser)
{
    const QList<QListView *> lists = chooser->findChildren<QListView *>();
    return lists.size() >= 2 ? lists.at(1) : nullptr;
}

QString shownFamily(QFontDialog *chooser)
{
    const QList<QListView *> lists = chooser->findChildren<QListView *>();
    return lists.isEmpty() ? QString() : lists.at(0)->currentIndex().data().toString();
}

// The styles as Windows lists them, which fontconfig leaves in no order:
// 標準, 斜体, 太字, 太字 斜体, lighter weights before heavier, the upright
// before the slanted, a narrowed or widened face after the others.
QStringList inWindowsOrder(const QString &family, QStringList styles)
{
    const auto key = [&family](const QString &style) {
        const QString japanese = japaneseStyleName(style);
        const bool width = japanese.contains(u'長') || japanese.contains(u'平');
        const bool slanted = QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal;
        return std::tuple(width, QFontDatabase::weight(family, style), slanted);
    };
    std::stable_sort(styles.begin(), styles.end(),
                     [&key](const QString &a, const QString &b) { return key(a) < key(b); });
    return styles;
}

} // namespace

const QList<NamedColour> &classicColours()
{
    static const QList<NamedColour> colours = {
        {"黒", rgb(0, 0, 0)},
        {"マルーン", rgb(128, 0, 0)},
        {"緑", rgb(0, 128, 0)},
        {"オリーブ", rgb(128, 128, 0)},
        {"ネイビー", rgb(0, 0, 128)},
        {"紫", rgb(128, 0, 128)},
        {"ティール", rgb(0, 128, 128)},
        {"灰色", rgb(128, 128, 128)},
        {"シルバー", rgb(192, 192, 192)},
        {"赤", rgb(255, 0, 0)},
        {"ライム", rgb(0, 255, 0)},
        {"黄", rgb(255, 255, 0)},
        {"青", rgb(0, 0, 255)},
        {"赤紫", rgb(255, 0, 255)},
        {"水色", rgb(0, 255, 255)},
        {"白", rgb(255, 255, 255)},
    };
    return colours;
}

FontDialog::FontDialog(const FontChoice &initial, QWidget *parent)
    : QDialog(parent)
    , m_font(new QFontDialog(this))
    , m_colour(new QComboBox(this))
    , m_buttons(new QDialogButtonBox(this))
{
    setWindowTitle(QStringLiteral("フォントの設定"));

    // Embedded: a widget inside our dialog, with our own buttons.
    m_font->setWindowFlags(Qt::Widget);
    m_font->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    m_font->setObjectName(QStringLiteral("fontChooser"));

    QFont font = initial.appliedTo(QFont());
    const QString style = bestStyle(font.family(), initial.bold, initial.italic);
    if (!style.isEmpty())
        font.setStyleName(style);
    m_font->setCurrentFont(font);
    // Enter and Esc in the chooser's boxes and lists answer this dialog (the
    // embedded one would swallow Enter, and hide itself on Esc).
    m_font->installEventFilter(this);
    nameStylesInJapanese();

    m_colour->setObjectName(QStringLiteral("colourCombo"));
    for (const NamedColour &c : classicColours())
        addColourItem(QString::fromUtf8(c.name), c.value);
    m_colour->addItem(QStringLiteral("その他..."));
    m_colour->setItemData(m_colour->count() - 1, true, kOtherRole);
    selectColour(initial.colour);
    connect(m_colour, &QComboBox::activated, this, &FontDialog::colourActivated);

    auto *colourLabel = new QLabel(QStringLiteral("色(&C):"), this);
    colourLabel->setBuddy(m_colour);
    auto *colourRow = new QHBoxLayout;
    colourRow->addWidget(colourLabel);
    colourRow->addWidget(m_colour);
    colourRow->addStretch();

    m_buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    m_buttons->addButton(kCancelText, QDialogButtonBox::RejectRole);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_font);
    layout->addLayout(colourRow);
    layout->addWidget(m_buttons);
}

void FontDialog::addColourItem(const QString &name, qint32 value, int at)
{
    const QIcon icon = swatch(colourFromWin(value, palette()));
    if (at < 0)
        m_colour->addItem(icon, name, value);
    else
        m_colour->insertItem(at, icon, name, value);
}

void FontDialog::selectColour(qint32 value)
{
    int index = m_colour->findData(value, kValueRole);
    if (index < 0) {
        // Not one of the list: show it first, as what is in use now.
        const QString name
            = isSystemColour(value) ? QStringLiteral("システムの色") : QStringLiteral("カスタム");
        addColourItem(name, value, 0);
        index = 0;
    }
    m_colour->setCurrentIndex(index);
    m_lastColourIndex = index;
}

void FontDialog::colourActivated(int index)
{
    if (!m_colour->itemData(index, kOtherRole).toBool()) {
        m_lastColourIndex = index;
        return;
    }
    const qint32 current = m_colour->itemData(m_lastColourIndex, kValueRole).toInt();
    QColorDialog colours(colourFromWin(current, palette()), this);
    colours.setWindowTitle(QStringLiteral("色の設定"));
    nameCancelButtons(&colours);
    const QColor chosen = colours.exec() == QDialog::Accepted ? colours.selectedColor() : QColor();
    if (!chosen.isValid()) {
        m_colour->setCurrentIndex(m_lastColourIndex);
        return;
    }
    selectColour(winFromColour(chosen));
}

bool FontDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_font && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = key->modifiers() == Qt::NoModifier
            || (key->modifiers() == Qt::KeypadModifier && key->key() == Qt::Key_Enter);
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            accept();
            return true;
        }
        if (plain && key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FontDialog::nameStylesInJapanese()
{
    QListView *styles = styleList(m_font);
    if (!styles || !styles->model())
        return;
    styles->setItemDelegate(new JapaneseStyleNames(styles));
    connect(styles->model(), &QAbstractItemModel::modelReset, this, &FontDialog::listStylesOnce);
    listStylesOnce();
    // The box above the list shows the chosen style's name as the list has
    // it; it is the list's focus proxy, and only shows.
    for (QLineEdit *edit : m_font->findChildren<QLineEdit *>()) {
        if (edit->focusProxy() != styles)
            continue;
        const auto rename = [edit](const QString &name) {
            const QString japanese = japaneseStyleName(name);
            if (japanese != name)
                edit->setText(japanese);
        };
        connect(edit, &QLineEdit::textChanged, this, rename);
        rename(edit->text());
    }
}

void FontDialog::listStylesOnce()
{
    // A face without an italic of its own gets both "Italic" and "Oblique"
    // made up, and a face may have both "Book" and "Regular": each Japanese
    // name is listed once, for its first style, in Windows' order.
    QListView *styles = styleList(m_font);
    auto *model = styles ? qobject_cast<QStringListModel *>(styles->model()) : nullptr;
    if (!model)
        return;
    const QStringList names = model->stringList();
    QStringList kept;
    QStringList shown;
    for (const QString &name : names) {
        const QString japanese = japaneseStyleName(name);
        if (!shown.contains(japanese)) {
            kept << name;
            shown << japanese;
        }
    }
    kept = inWindowsOrder(shownFamily(m_font), kept);
    if (kept == names)
        return;
    const QString current = styles->currentIndex().data().toString();
    model->setStringList(kept);
    qsizetype row = kept.indexOf(current);
    for (qsizetype r = 0; row < 0 && r < kept.size(); ++r) {
        if (japaneseStyleName(kept.at(r)) == japaneseStyleName(current))
            row = r;
    }
    if (row >= 0)
        styles->setCurrentIndex(model->index(int(row)));
}

FontChoice FontDialog::choice() const
{
    int index = m_colour->currentIndex();
    if (m_colour->itemData(index, kOtherRole).toBool())
        index = m_lastColourIndex;
    return FontChoice::fromFont(m_font->currentFont(),
                                m_colour->itemData(index, kValueRole).toInt());
}

} // namespace zentora::desktop
