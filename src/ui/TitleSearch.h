#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <vector>

namespace zentora::ui {

// A title as typing looks for it: its first code units folded
// (store::foldForSearch), 0 after its end; 16 bytes a title.
inline constexpr qsizetype kSearchUnits = 8;
using SearchStart = std::array<char16_t, kSearchUnits>;
[[nodiscard]] SearchStart searchStartOf(const QString &title);

// The starts of every row of the title list, folded while the event loop
// has nothing else to do, in slices of a few milliseconds: folding a
// million titles takes half a second, which neither the first paint nor a
// key should wait for. `titleAt` gives a row's title, `rows` how many.
class SearchStartsFold final : public QObject {
    Q_OBJECT
public:
    SearchStartsFold(std::function<QString(int row)> titleAt, int rows);

    // The starts, one a row: the rows not folded yet are folded now.
    [[nodiscard]] std::vector<SearchStart> take();

signals:
    // Once every row is folded.
    void done();

private:
    void foldSlice();

    std::function<QString(int)> m_titleAt;
    std::vector<SearchStart> m_starts;
    int m_next = 0; // the first row not folded yet
    QTimer m_timer;
};

} // namespace zentora::ui
