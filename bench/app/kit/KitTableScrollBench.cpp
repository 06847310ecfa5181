// A 10,000-row table with detail texts, an accessory mark on every third row and a search text,
// scrolled a page at a time and repainted: rows drawn per second (counter "rows/s") and the
// widgets made while scrolling (counter "widgets made", which must stay 0).
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTableViewCellDelegate.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QScrollBar>
#include <QStandardItemModel>

#include <cstdlib>

namespace {

void BM_ScrollTenThousandRows(benchmark::State& state)
{
    QStandardItemModel model(10000, 1);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        model.setData(index, QString("NGC %1").arg(row + 1));
        model.setData(index, QString("%1.%2 mag").arg(6 + row % 9).arg(row % 10),
                      kit::KVTableViewCellDelegate::kDetailRole);
        if (row % 3 == 0) {
            model.setData(index, int(kit::KVTableViewCell::kDisclosureIndicator),
                          kit::KVTableViewCellDelegate::kAccessoryRole);
        }
    }
    kit::KVTableView table;
    kit::KVTableViewCellDelegate delegate;
    delegate.setSearchText("ngc 1");
    table.setItemDelegate(&delegate);
    table.setModel(&model);
    table.resize(400, 800);
    table.show();
    QApplication::processEvents();
    const long long widgetsBefore = table.findChildren<QWidget*>().size();
    QScrollBar* bar = table.verticalScrollBar();
    const long long paintedBefore = delegate.rowsPainted();
    int position = 0;
    for (auto _ : state) {
        position = (position + bar->pageStep()) % (bar->maximum() + 1);
        bar->setValue(position);
        table.viewport()->repaint();
    }
    const double rows = double(delegate.rowsPainted() - paintedBefore);
    state.counters["rows/s"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
    state.counters["widgets made"] = double(table.findChildren<QWidget*>().size() - widgetsBefore);
}
BENCHMARK(BM_ScrollTenThousandRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
