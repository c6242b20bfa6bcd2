#include "ui/CommentPopup.h"

#include "layout/Designs.h"
#include "layout/Layout.h"
#include "layout/Twips.h"
#include "store/EntryLine.h"
#include "store/TextFit.h"
#include "ui/TitleList.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace zentora::ui {

CommentPopup::CommentPopup(TitleListView *list, CommentOf commentOf, QWidget *parent)
    : QLabel(parent)
    , m_list(list)
    , m_commentOf(std::move(commentOf))
{
    setObjectName(QStringLiteral("popUpPic"));
    setFocusPolicy(Qt::NoFocus);
    // A comment is the user's text, never markup; it is printed from the
    // top-left corner inside the 1-pixel frame, with no indent.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setMargin(0);
    setIndent(0);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 255, 225));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    layout::placeTwips(this, layout::design::main::popUpPic.rect);
    hide();

    connect(list, &TitleListView::mousePressed, this, &CommentPopup::pressed);
    connect(list, &TitleListView::mouseMoved, this, &CommentPopup::moved);
    connect(list, &TitleListView::mouseReleased, this, &CommentPopup::released);
}

void CommentPopup::showAt(QPoint pos)
{
    QString comment = QStringLiteral("壁紙なしに設定する");
    if (m_title != store::kNoWallpaperTitle) {
        const std::optional<QString> stored = m_commentOf(m_list->selectedRow());
        if (!stored) {
            // A title without an entry has no comment to show.
            hide();
            return;
        }
        comment = *stored;
    }
    const QSize size = store::sizePopupToText(comment, layout::measureIn(font()));
    // The design's size: the measured text and 2 pixels. It is
    // widened where the text would still be cut: a fraction of a pixel
    // that whole pixels round away at scale 2, a glyph that reaches past
    // its advance, a line wider than the longest by characters.
    const QString shown = QString(comment).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QFontMetricsF metrics(font());
    qreal textWidth = 0;
    for (const QString &line : shown.split(QLatin1Char('\n'))) {
        const qreal ink = line.isEmpty() ? 0 : metrics.boundingRect(line).right();
        textWidth = std::max({textWidth, metrics.horizontalAdvance(line), ink});
    }
    const int lines = int(shown.count(QLatin1Char('\n'))) + 1;
    const int w = std::max(layout::twipsToPixels(size.width()), int(std::ceil(textWidth)) + 2);
    const int h
        = std::max(layout::twipsToPixels(size.height()),
                   int(std::ceil(metrics.lineSpacing() * (lines - 1) + metrics.height())) + 2);
    const QRect list = m_list->geometry();
    const int left = std::max(0, pos.x() + w > list.width() ? list.width() - w : pos.x());
    const int top = std::max(0, pos.y() + h > list.height() ? list.height() - h : pos.y());
    setGeometry(list.x() + left, list.y() + top, w, h);
    // Comments are stored on one line; CR LF, where a hand-edited file has it,
    // starts a new line as the sizing counts it.
    setText(shown);
    show();
    raise();
}

void CommentPopup::pressed(Qt::MouseButtons buttons, QPoint pos)
{
    if (buttons != Qt::LeftButton)
        return;
    const QString title = m_list->selectedTitle();
    if (title.isNull())
        return; // nothing selected: no pop-up
    m_title = title;
    showAt(pos);
}

void CommentPopup::moved(Qt::MouseButtons buttons, QPoint pos)
{
    if (buttons != Qt::LeftButton)
        return;
    const QString title = m_list->selectedTitle();
    if (title.isNull() || title == m_title)
        return;
    m_title = title;
    showAt(pos);
}

void CommentPopup::released()
{
    hide();
    m_title.clear();
}

} // namespace zentora::ui
