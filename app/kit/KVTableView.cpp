#include "KVTableView.h"

#include "AppTheme.h"
#include "KVColor.h"
#include "KVTableViewCell.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>

namespace kit {

namespace {

QColor Rgb(double r, double g, double b) { return KVColor::colorWithRed_green_blue_alpha(r, g, b, 1); }

// A gradient painted behind a cell's other children.
class GradientView : public QWidget {
public:
    GradientView(QWidget* parent, QColor from, QColor to, bool leftToRight)
        : QWidget(parent), from_(std::move(from)), to_(std::move(to)), leftToRight_(leftToRight)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, leftToRight_ ? width() : 0, leftToRight_ ? 0 : height());
        gradient.setColorAt(0, from_);
        gradient.setColorAt(1, to_);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 20, 20);
        painter.fillPath(path, gradient);
    }

private:
    QColor from_;
    QColor to_;
    bool leftToRight_;
};

void SetPaletteColor(QWidget* view, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = view->palette();
    palette.setColor(role, color);
    view->setPalette(palette);
}

}  // namespace

KVTableView::KVTableView(QWidget* parent) : QTableView(parent)
{
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(KVTableViewCell::kRowHeight);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    // Tab walks the rows' controls and leaves the table; the arrow keys move between rows.
    setTabKeyNavigation(false);
    colorize();
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (static_ && model() == static_ && cellAtRow(index.row()) && rowSelected_) rowSelected_(index.row());
    });
}

namespace {
QString SectionHeaderSheet()
{
    return QStringLiteral("QLabel { background-color: %1; color: %2; }")
        .arg(KVTableView::sectionHeaderBackgroundColor().name(), KVTableView::sectionHeaderTextColor().name());
}
}  // namespace

void KVTableView::colorize()
{
    for (QLabel* header : findChildren<QLabel*>("sectionHeader")) header->setStyleSheet(SectionHeaderSheet());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, tableBackgroundColor());
    palette.setColor(QPalette::Window, tableBackgroundColor());
    palette.setColor(QPalette::AlternateBase, KVTableViewCell::backgroundColor());
    palette.setColor(QPalette::Mid, tableSeparatorColor());
    setPalette(palette);
    setStyleSheet(QStringLiteral("QTableView { border: none; gridline-color: %1; background: %2; }")
                      .arg(tableSeparatorColor().name(), tableBackgroundColor().name()));
}

QColor KVTableView::tableBackgroundColor() { return AppTheme::viewBackgroundColor(); }

QColor KVTableView::tableSeparatorColor() { return AppTheme::isNightVision() ? Rgb(0.4, 0, 0) : Rgb(0.2, 0.2, 0.2); }

QColor KVTableView::sectionHeaderTextColor()
{
    return AppTheme::isNightVision() ? Rgb(0.6, 0, 0) : KVColor::platinum100();
}

QColor KVTableView::sectionHeaderBackgroundColor()
{
    return AppTheme::isNightVision() ? Rgb(0.15, 0, 0) : AppTheme::viewBackgroundColor();
}

void KVTableView::styleTableViewCell_withGradientFromColor_toColor_leftToRight_width(KVTableViewCell* cell,
                                                                                     const QColor& from,
                                                                                     const QColor& to, bool leftToRight,
                                                                                     double width)
{
    if (!cell) return;
    const bool night = AppTheme::isNightVision();
    // Night vision starts from red700's red alone: nothing but pure red may show.
    auto* gradient = new GradientView(cell, night ? QColor(KVColor::red700().red(), 0, 0) : from,
                                      night ? QColor(Qt::black) : to, leftToRight);
    gradient->setObjectName("gradient");
    gradient->setGeometry(0, 0, int(width), cell->height());
    gradient->lower();
    gradient->show();
    cell->setBackgroundColor(Qt::transparent);
    cell->setAutoFillBackground(false);
    SetPaletteColor(cell->contentView(), QPalette::Window, Qt::transparent);
    cell->contentView()->setAutoFillBackground(false);
}

std::optional<std::pair<int, int>> KVTableView::matchRange(const QString& text, const QString& search)
{
    if (search.isEmpty() || text.isEmpty()) return std::nullopt;
    // Case-insensitive search folds case character by character, so the range always lies in
    // the label's own text, even where lower-casing would change a text's length.
    const auto start = text.indexOf(search, 0, Qt::CaseInsensitive);
    if (start < 0) return std::nullopt;
    return std::pair<int, int>(int(start), int(search.size()));
}

QString KVTableView::highlightedText(const QString& text, const std::pair<int, int>& range, const QFont& font,
                                     const std::optional<QColor>& color)
{
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() + 2 : font.pixelSize() + 2;
    const QString unit = font.pointSizeF() > 0 ? "pt" : "px";
    QString style = QStringLiteral("font-weight:bold; font-size:%1%2;").arg(size).arg(unit);
    if (color) style += QStringLiteral(" color:%1;").arg(color->name(QColor::HexArgb));
    return QStringLiteral("<qt>%1<span style=\"%2\">%3</span>%4</qt>")
        .arg(text.left(range.first).toHtmlEscaped(), style, text.mid(range.first, range.second).toHtmlEscaped(),
             text.mid(range.first + range.second).toHtmlEscaped());
}

namespace {

bool Highlight(const QString& search, QLabel* label, const std::optional<QColor>& color)
{
    if (!label) return false;
    const QString text = label->text();
    const auto range = KVTableView::matchRange(text, search);
    if (!range) return false;
    label->setTextFormat(Qt::RichText);
    label->setText(KVTableView::highlightedText(text, *range, label->font(), color));
    // A later plain text shows as it is again.
    label->setTextFormat(Qt::AutoText);
    return true;
}

}  // namespace

bool KVTableView::highlightLabelMatchingText_inTableViewCell(const QString& search, KVTableViewCell* cell)
{
    return cell && Highlight(search, cell->textLabel(), AppTheme::themeHighlightColor());
}

bool KVTableView::highlightDetailLabelMatchingText_inTableViewCell(const QString& search, KVTableViewCell* cell)
{
    return cell && Highlight(search, cell->detailTextLabel(), std::nullopt);
}

QStandardItemModel* KVTableView::staticModel()
{
    if (!static_) {
        static_ = new QStandardItemModel(0, 1, this);
        setModel(static_);
        // The rows and their controls take the focus themselves: the table is no stop of its own,
        // and it scrolls to whichever of them the keyboard moves to.
        setFocusPolicy(Qt::NoFocus);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) {
            if (!now || !viewport()->isAncestorOf(now)) return;
            for (int row = 0; row < static_->rowCount(); ++row) {
                QWidget* rowWidget = indexWidget(static_->index(row, 0));
                if (rowWidget && (rowWidget == now || rowWidget->isAncestorOf(now))) {
                    scrollTo(static_->index(row, 0));
                    return;
                }
            }
        });
    }
    return static_;
}

void KVTableView::setRowSelectedHandler(std::function<void(int row)> handler)
{
    rowSelected_ = std::move(handler);
    for (int row = 0; row < rowCount(); ++row)
        if (KVTableViewCell* cell = cellAtRow(row)) updateRowFocus(cell);
}

void KVTableView::updateRowFocus(KVTableViewCell* cell)
{
    bool holdsControl = false;
    for (QWidget* child : cell->findChildren<QWidget*>())
        holdsControl = holdsControl || (child->focusPolicy() & Qt::TabFocus);
    cell->setFocusPolicy(rowSelected_ && !holdsControl ? Qt::StrongFocus : Qt::NoFocus);
}

void KVTableView::pickRowOfCell(const KVTableViewCell* cell)
{
    if (!static_ || !rowSelected_) return;
    for (int row = 0; row < static_->rowCount(); ++row) {
        if (cellAtRow(row) == cell) {
            rowSelected_(row);
            return;
        }
    }
}

int KVTableView::addSectionHeader(const QString& title)
{
    auto* model = staticModel();
    const int row = model->rowCount();
    auto* item = new QStandardItem;
    item->setFlags(Qt::ItemIsEnabled);
    model->appendRow(item);
    // A standard header: the section header colours, the title inset like the rows' text.
    auto* header = new QLabel(title.toUpper());
    header->setObjectName("sectionHeader");
    header->setContentsMargins(16, 0, 16, 0);
    header->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // Its own sheet: under the table's, a palette would give way to the application's colours.
    header->setStyleSheet(SectionHeaderSheet());
    QFont font = header->font();
    font.setPixelSize(13);
    header->setFont(font);
    setIndexWidget(model->index(row, 0), header);
    setRowHeight(row, kSectionHeaderHeight);
    return row;
}

int KVTableView::addCell(KVTableViewCell* cell)
{
    auto* model = staticModel();
    const int row = model->rowCount();
    auto* item = new QStandardItem;
    item->setData(QVariant::fromValue(static_cast<QObject*>(cell)), Qt::UserRole);
    model->appendRow(item);
    setIndexWidget(model->index(row, 0), cell);
    setRowHeight(row, cell->sizeHint().height());
    updateRowFocus(cell);
    return row;
}

KVTableViewCell* KVTableView::cellAtRow(int row) const
{
    if (!static_ || row < 0 || row >= static_->rowCount()) return nullptr;
    return dynamic_cast<KVTableViewCell*>(indexWidget(static_->index(row, 0)));
}

int KVTableView::rowCount() const { return model() ? model()->rowCount() : 0; }

void KVTableView::removeAllRows()
{
    if (static_) static_->removeRows(0, static_->rowCount());
}

}  // namespace kit
