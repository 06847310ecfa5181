/*
 * Stores, finds and clears byte strings in the desktop's secret store through libsecret's blocking
 * calls. connect() makes the connection, and the object it returns holds that connection until
 * destroyed. Each operation builds an attribute table from the shared schema, makes its call and
 * releases what it made; an error is freed and turned into false or no value, without its text
 * being passed on.
 */
#include "SecretService.h"

#include <libsecret/secret.h>

#include <cstdlib>

namespace dev {

namespace {

// Items of this application: a schema of its own, with the service and the account as the
// attributes that find an item.
const SecretSchema* schema()
{
    // The schema's name is matched along with the attributes, so renaming it would leave stored
    // items unfound. The null name ends the attribute list.
    static const SecretSchema kSchema = {
        "org.zenithara.Zenithara.Secret",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &kSchema;
}

}  // namespace

struct SecretService::Impl {
    SecretService* owner = nullptr;
    ::SecretService* service = nullptr;
};

SecretService::SecretService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SecretService::~SecretService()
{
    if (impl_ && impl_->service) g_object_unref(impl_->service);
}

std::unique_ptr<SecretService> SecretService::connect()
{
    // Without a session bus, libsecret would try to start one (X11 autolaunch): there is no
    // service to find then.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return nullptr;
    GError* error = nullptr;
    ::SecretService* service =
        secret_service_get_sync(static_cast<SecretServiceFlags>(SECRET_SERVICE_OPEN_SESSION), nullptr, &error);
    if (!service) {
        if (error) g_error_free(error);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->service = service;
    return std::unique_ptr<SecretService>(new SecretService(std::move(impl)));
}

bool SecretService::store(const std::string& service, const std::string& account, const std::string& data)
{
    GHashTable* attributes =
        secret_attributes_build(schema(), "service", service.c_str(), "account", account.c_str(), nullptr);
    SecretValue* value = secret_value_new(data.data(), static_cast<gssize>(data.size()), "application/octet-stream");
    GError* error = nullptr;
    const std::string label = service + " (" + account + ")";
    // Items are matched by their attributes; the label is only what a keyring program displays.
    const gboolean ok = secret_service_store_sync(impl_->service, schema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                  label.c_str(), value, nullptr, &error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    if (error) g_error_free(error);
    return ok;
}

std::optional<std::string> SecretService::lookup(const std::string& service, const std::string& account)
{
    GHashTable* attributes =
        secret_attributes_build(schema(), "service", service.c_str(), "account", account.c_str(), nullptr);
    GError* error = nullptr;
    // A missing item gives null without an error, so callers can't tell it from a failed call.
    SecretValue* value = secret_service_lookup_sync(impl_->service, schema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error) g_error_free(error);
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // Copied by length before the value, which owns the bytes, is released; an empty secret comes
    // back as an empty string, not as none.
    std::string data(bytes ? bytes : "", bytes ? length : 0);
    secret_value_unref(value);
    return data;
}

bool SecretService::clear(const std::string& service, const std::string& account)
{
    GHashTable* attributes =
        secret_attributes_build(schema(), "service", service.c_str(), "account", account.c_str(), nullptr);
    GError* error = nullptr;
    secret_service_clear_sync(impl_->service, schema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    // The call's own result is false also when nothing matched, so success is judged by the error
    // alone.
    const bool ok = error == nullptr;
    if (error) g_error_free(error);
    return ok;
}

}  // namespace dev
