// The application's table: one column of rows on the theme's background with the theme's
// separators, made once with the colours of the moment. Static tables (option lists) keep their
// rows in a model of their own: section headers are painted from it by the table's delegate, and
// each KVTableViewCell row (addCell), whose controls the user works, is that delegate's
// persistent editor for its row, opened when the row is added. Large tables set their own model
// and paint rows with KVTableViewCellDelegate, so scrolling makes no widgets. The class
// operations give list screens the section header colours, the gradient cell style and the
// highlight of the typed search text inside a cell.
#pragma once

#include <QColor>
#include <QString>
#include <QTableView>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPainter;
class QStandardItem;
class QStandardItemModel;

namespace kit {

class KVTableViewCell;

class KVTableView : public QTableView {
public:
    static constexpr int kSectionHeaderHeight = 32;

    explicit KVTableView(QWidget* parent = nullptr);

    // Takes the theme's background and separator colours (again after a theme change).
    void colorize();
    static QColor tableBackgroundColor();
    static QColor tableSeparatorColor();
    static QColor sectionHeaderTextColor();
    static QColor sectionHeaderBackgroundColor();
    static int sectionHeaderHeight() { return kSectionHeaderHeight; }

    // A section header painted in rect: the header colours, the title in upper case in a font of
    // pixelSize pixels (base's family and weight), inset by 16 and at the bottom.
    static void paintSectionHeader(QPainter* painter, const QRect& rect, const QFont& base, const QString& title,
                                   int pixelSize = kSectionHeaderPixelSize);
    static constexpr int kSectionHeaderPixelSize = 13;

    // A gradient behind the cell's row (night vision: red700 to black whatever is given), left to
    // right or top to bottom, over the cell's height and the given width; the cell is rounded by
    // 20 points and its own fills become clear. Each call adds one more gradient.
    static void styleTableViewCell_withGradientFromColor_toColor_leftToRight_width(KVTableViewCell* cell,
                                                                                   const QColor& from, const QColor& to,
                                                                                   bool leftToRight, double width);
    // Where the search text first occurs in text, compared in lower case: (start, length) in
    // text's own characters, or nothing when search is empty or does not occur.
    static std::optional<std::pair<int, int>> matchRange(const QString& text, const QString& search);
    // The first occurrence of the search text in the cell's text label drawn bold, 2 points
    // larger and in the theme highlight colour; false (label untouched) when it does not occur.
    static bool highlightLabelMatchingText_inTableViewCell(const QString& search, KVTableViewCell* cell);
    // The same on the detail label, without the colour.
    static bool highlightDetailLabelMatchingText_inTableViewCell(const QString& search, KVTableViewCell* cell);
    // The rich text of such a highlight for a label's text and font.
    static QString highlightedText(const QString& text, const std::pair<int, int>& range, const QFont& font,
                                   const std::optional<QColor>& color);

    // --- Static rows ------------------------------------------------------------------------
    // The table owns the cells. Rows are numbered from 0 in the order added.
    int addSectionHeader(const QString& title);
    // A header's title and text size (in pixels) from now on; nothing for a row that is no header.
    void setSectionHeaderTitle(int row, const QString& title);
    void setSectionHeaderPixelSize(int row, int pixelSize);
    QString sectionHeaderTitle(int row) const;
    int addCell(KVTableViewCell* cell);
    KVTableViewCell* cellAtRow(int row) const;
    int rowCount() const;
    void removeAllRows();
    // Called with the row of a cell the user picked (headers are not pickable). While there is
    // one, a row without a control of its own takes the keyboard focus, so that the keyboard can
    // pick it too.
    void setRowSelectedHandler(std::function<void(int row)> handler);
    // Picks the cell's row as a click on it does (nothing for a cell of another table).
    void pickRowOfCell(const KVTableViewCell* cell);

private:
    QStandardItemModel* staticModel();
    QStandardItem* headerItem(int row) const;
    // Lets a row take the keyboard focus when it can be picked and holds no control to focus.
    void updateRowFocus(KVTableViewCell* cell);

    QStandardItemModel* static_ = nullptr;
    std::function<void(int)> rowSelected_;
};

}  // namespace kit
