// The preset list with 100,000 presets on the offscreen platform. "ShowRows" gives the list's
// model the presets and shows them in the list's table with its delegate, painting the first
// page: the time to open the list itself (goal: under 100 ms). "OpenScreen" makes the whole
// screen in a navigation stack, which also filters the profile's records (twice: when made and
// when shown), and paints the first page. "Scroll" moves a page at a time and repaints: rows
// painted per second, and the widgets made while scrolling (counter "widgets made", which must
// stay 0). The profile is the benchmark's own; the user defaults and
// the cloud's store live in a temporary folder removed at the end.
#include "EquipmentPresets.h"
#include "EquipmentSettings.h"
#include "EquipmentSettingsListViewController.h"
#include "KVNavigationController.h"
#include "KVTableView.h"
#include "PresetCellDelegate.h"
#include "PresetListModel.h"
#include "UserDefaults.h"
#include "UserProfile.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kPresets = 100000;

app::UserProfile& Profile()
{
    static app::UserProfile* profile = [] {
        auto* made = new app::UserProfile(fnd::UserDefaults::standard());
        app::ZNPFObjectClass::List& list = app::presets::EquipmentSettingsList(*made);
        list.reserve(kPresets);
        for (int n = 0; n < kPresets; ++n) {
            app::EquipmentSettings::Ptr preset = app::EquipmentSettings::createDefaultEquipmentSettings();
            preset->setDeviceProtocolType(1 + n % 90);
            preset->setName("Preset " + std::to_string(n + 1));
            list.push_back(preset);
        }
        return made;
    }();
    return *profile;
}

app::PresetScreenHooks Hooks()
{
    app::PresetScreenHooks hooks;
    hooks.profile = &Profile();
    return hooks;
}

void BM_ShowRowsOfHundredThousandPresets(benchmark::State& state)
{
    std::vector<app::EquipmentSettings::Ptr> presets;
    for (const auto& record : app::presets::EquipmentSettingsList(Profile()))
        presets.push_back(std::static_pointer_cast<app::EquipmentSettings>(record));
    int rows = 0;
    for (auto _ : state) {
        app::PresetListModel model;
        app::PresetCellDelegate delegate;
        kit::KVTableView table;
        table.setItemDelegate(&delegate);
        table.setModel(&model);
        model.setPresets(presets, [](const app::EquipmentSettings::Ptr&) { return false; });
        table.resize(420, 640);
        table.show();
        table.viewport()->repaint();
        rows = model.rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ShowRowsOfHundredThousandPresets)->Unit(benchmark::kMillisecond);

void BM_OpenScreenOfHundredThousandPresets(benchmark::State& state)
{
    const app::PresetScreenHooks hooks = Hooks();
    int rows = 0;
    for (auto _ : state) {
        auto* list = new app::EquipmentSettingsListViewController(hooks);
        kit::KVNavigationController stack(list);
        stack.resize(420, 640);
        stack.show();
        list->tableView()->viewport()->repaint();
        rows = list->model()->rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenScreenOfHundredThousandPresets)->Unit(benchmark::kMillisecond);

void BM_ScrollHundredThousandPresets(benchmark::State& state)
{
    auto* list = new app::EquipmentSettingsListViewController(Hooks());
    kit::KVNavigationController stack(list);
    stack.resize(420, 640);
    stack.show();
    QApplication::processEvents();
    kit::KVTableView* table = list->tableView();
    const long long widgetsBefore = stack.findChildren<QWidget*>().size();
    const long long paintedBefore = list->rowDelegate()->rowsPainted();
    QScrollBar* bar = table->verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        position = (position + bar->pageStep()) % (bar->maximum() + 1);
        bar->setValue(position);
        table->viewport()->repaint();
    }
    const double rows = double(list->rowDelegate()->rowsPainted() - paintedBefore);
    state.counters["rows/s"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
    state.counters["widgets made"] = double(stack.findChildren<QWidget*>().size() - widgetsBefore);
}
BENCHMARK(BM_ScrollHundredThousandPresets)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    // The selections are read from the user defaults: a home of the benchmark's own, kept in memory.
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    setenv("ZENITHARA_HOME", home.path().toLocal8Bit().constData(), 1);
    fnd::UserDefaults::standard().keepChangesInMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
