// The photo gallery's first screen and the share composer's copy: the first 100 cells of a
// collection of 1,000 records drawn from their stored thumbnails (goal: under 200 ms), and the
// annotated copy of a 6000 x 4000 picture (goal: under 1 s, with one copy of the picture in memory).
#include <ImageShareComposition.h>
#include <PhotoGalleryModel.h>
#include <RecordClasses.h>
#include <SkyObjectImage.h>

#include <Context.h>
#include <PhotoLibrary.h>

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdio>
#include <ctime>

namespace {

// Times the gallery model filling its first cells and the share composer rendering a captioned
// copy, both over pictures made in memory. Collection builds the records once, before the timed
// loop, and each pass then filters them into a new model and asks for its rows as a view would.
// This fixed present, in Unix seconds, dates the records and is also handed to the filter, so the
// outcome does not depend on the day of the run.
constexpr double kNow = 1765000000;

std::vector<app::SkyObjectImage::Ptr> Collection(size_t count)
{
    app::RegisterObservingRecordClasses();
    // One stored thumbnail text shared by all: a 64 x 64 JPEG as the records keep it.
    gfx::Bitmap sample(400, 300);
    {
        // The context lives only in this block, so drawing has ended before the bitmap is encoded
        // below.
        gfx::Context c(sample);
        c.setFillColor({0.3, 0.2, 0.5, 1});
        c.fillRect({0, 0, 400, 300});
    }
    const std::string thumbnail = app::SkyObjectImage::base64EncodedImage(sample, 64);
    std::vector<app::SkyObjectImage::Ptr> images;
    for (size_t i = 0; i < count; ++i) {
        char captured[40];
        // Each record is ten minutes older than the one before: the last of 1,000 lies 599,400
        // seconds back, just under seven days.
        const std::time_t t = std::time_t(kNow - double(i) * 600);
        std::tm tm{};
        // Broken down as UTC, to agree with the +0000 written into the text.
        gmtime_r(&t, &tm);
        std::strftime(captured, sizeof captured, "%Y-%m-%d %H:%M:%S +0000", &tm);
        const std::string asset = "picture-" + std::to_string(i) + ".jpg";
        auto object = app::SkyObjectDictionary::initWithParseDict({{"file", "4"},
                                                                   {"region", "0"},
                                                                   {"index", std::to_string(i)},
                                                                   {"commonNames", "NGC " + std::to_string(i)}});
        auto image = app::SkyObjectImage::
            createImageWithRa_dec_width_height_rotation_skyObjectDictionary_metaData_uuid_appleAssetID(
                0.1, 0.2, 0.01, 0.01, 0, object, {{device::PhotoLibrary::kDateTimeOriginal, captured}}, "", asset);
        image->setObject("thumbnail", thumbnail);
        device::PhotoAsset attached;
        attached.localIdentifier = asset;
        image->setAsset(attached);
        images.push_back(image);
    }
    return images;
}

void FirstCellsFromStoredThumbnails(benchmark::State& state)
{
    const auto images = Collection(1000);
    for (auto _ : state) {
        // A new model for each pass, so that nothing an earlier model kept shortens the next one;
        // the image records themselves are shared by all passes.
        app::PhotoGalleryModel model;
        model.setImages(app::PhotoGalleryModel::filteredImages(images, app::PhotoGalleryModel::AllPhotos, "", kNow));
        for (int row = 0; row < 100; ++row) {
            const QModelIndex index = model.index(row);
            benchmark::DoNotOptimize(index.data(Qt::DecorationRole));
            benchmark::DoNotOptimize(index.data(Qt::DisplayRole));
            benchmark::DoNotOptimize(index.data(app::PhotoGalleryModel::DateRole));
        }
    }
}
BENCHMARK(FirstCellsFromStoredThumbnails)->Unit(benchmark::kMillisecond);

void Composite6000x4000(benchmark::State& state)
{
    gfx::Bitmap picture(6000, 4000);
    {
        gfx::Context c(picture);
        c.setFillColor({0.1, 0.1, 0.3, 1});
        c.fillRect({0, 0, 6000, 4000});
    }
    const std::string caption =
        "M 31   |   exposed 300 secs (30x10s)\n2024-03-01 21:30 / Paris, France   |   Stargazer";
    for (auto _ : state) {
        gfx::Bitmap copy = app::ImageShareComposition::render(picture, caption, true);
        benchmark::DoNotOptimize(copy.width());
    }
    // Worked out from the size at four bytes a pixel, about 91.6, not measured from the process.
    state.counters["copy_MB"] = 6000.0 * 4000 * 4 / (1 << 20);
}
BENCHMARK(Composite6000x4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
