#include "WidgetAssets.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSvgRenderer>

#include <map>
#include <memory>

// The resource file of a static library is registered by name before its first use.
static void RegisterWidgetResources() { Q_INIT_RESOURCE(widget); }

namespace widget {

namespace {

void EnsureResources()
{
    static const bool registered = (RegisterWidgetResources(), true);
    (void)registered;
}

const QJsonObject& Colours()
{
    static const QJsonObject colours = [] {
        EnsureResources();
        QFile file(QStringLiteral(":/widget/Colors.json"));
        if (!file.open(QIODevice::ReadOnly)) return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return colours;
}

}  // namespace

const std::vector<std::string>& WidgetAssets::imageNames()
{
    static const std::vector<std::string> names = {
        "Sun-duotone",      "Moon", "Arrow-up", "Arrow-down", "Illumination-duotone", "Angle-right-16x16",
        "Angle-right-12x12"};
    return names;
}

const std::vector<std::string>& WidgetAssets::colourNames()
{
    static const std::vector<std::string> names = {"GradientTop", "GradientBottom", "Blue30"};
    return names;
}

QSvgRenderer* WidgetAssets::image(const std::string& name)
{
    EnsureResources();
    static std::map<std::string, std::unique_ptr<QSvgRenderer>> images;
    auto it = images.find(name);
    if (it == images.end()) {
        auto renderer =
            std::make_unique<QSvgRenderer>(QStringLiteral(":/widget/%1.svg").arg(QString::fromStdString(name)));
        if (!renderer->isValid()) renderer.reset();
        it = images.emplace(name, std::move(renderer)).first;
    }
    return it->second.get();
}

std::optional<QColor> WidgetAssets::colour(const std::string& name)
{
    const QJsonValue value = Colours().value(QString::fromStdString(name));
    if (!value.isString()) return std::nullopt;
    const QColor colour = QColor::fromString(value.toString());
    return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}

QColor WidgetAssets::colourOrMarker(const std::string& name) { return colour(name).value_or(QColor(Qt::magenta)); }

}  // namespace widget
