/*
 * Assembles a row from a wrapping label and a duration input placed as its accessory view. The
 * static makers fill the row, whereas the plain constructor leaves the duration view null. After
 * creation the duration lives in that view, and the cell itself keeps only the enabled flag.
 */
#include "DurationMillisTableViewCell.h"

#include "DurationMillisView.h"
#include "Utility.h"

#include <QLabel>

namespace kit {

DurationMillisTableViewCell::DurationMillisTableViewCell(CellStyle style, QWidget* parent)
    : KVTableViewCell(style, parent)
{}

DurationMillisTableViewCell* DurationMillisTableViewCell::cellWithLabel_durationInSeconds(const QString& label,
                                                                                          double seconds)
{
    return cellWithLabel_durationInSeconds_style(label, seconds, CellStyle::Default);
}

DurationMillisTableViewCell* DurationMillisTableViewCell::cellWithLabel_durationInSeconds_style(const QString& label,
                                                                                                double seconds,
                                                                                                CellStyle style)
{
    auto* cell = new DurationMillisTableViewCell(style);
    cell->textLabel()->setText(label);
    cell->textLabel()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cell->textLabel()->setWordWrap(true);
    cell->durationMillisView_ = new DurationMillisView;
    // A new view starts in seconds, so 90.7 is shown as 90 and 0.4 is raised to 1.
    cell->durationMillisView_->setDurationUIWithSeconds(seconds);
    cell->setAccessoryView(cell->durationMillisView_);
    // Called once the label and accessory are in place, so that the flag can reach them.
    cell->setEnabled(true);
    cell->setSelectionStyle(SelectionStyle::None);
    return cell;
}

void DurationMillisTableViewCell::setEnabled(bool enabled)
{
    enabled_ = enabled;
    Utility::setSubviewsOf_enabled(this, enabled);
}

}  // namespace kit
