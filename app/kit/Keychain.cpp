/*
 * Stores secrets in a JSON file, or in the desktop's secret service with that file behind it. Both
 * backends follow one contract: add refuses an item that exists, update and remove report one that
 * does not, and each call holds the backend's mutex from the first look to the last write. The
 * service backend calls the file backend while holding its own lock, and the file backend never
 * calls back, so the lock order is fixed. backend() chooses an implementation on first use and
 * keeps it until setBackend replaces it.
 */
#include "Keychain.h"

#include "Files.h"
#include "Paths.h"
#include "SecretService.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <mutex>

namespace kit {

namespace {

// Items as {service: {account: base64 data}}; the file is read on every call so that two
// processes of the application see each other's changes.
class FileBackend : public Keychain::Backend {
public:
    explicit FileBackend(std::string path) : path_(std::move(path)) {}

    int add(const std::string& service, const std::string& account, const std::string& data) override
    {
        // Held from load to save: two threads adding different accounts would otherwise each write
        // back a copy lacking the other's item.
        std::lock_guard lock(mutex_);
        QJsonObject items = load();
        QJsonObject accounts = items.value(QString::fromStdString(service)).toObject();
        if (accounts.contains(QString::fromStdString(account))) return Keychain::kDuplicateItem;
        return put(items, accounts, service, account, data);
    }

    int update(const std::string& service, const std::string& account, const std::string& data) override
    {
        std::lock_guard lock(mutex_);
        QJsonObject items = load();
        QJsonObject accounts = items.value(QString::fromStdString(service)).toObject();
        if (!accounts.contains(QString::fromStdString(account))) return Keychain::kItemNotFound;
        return put(items, accounts, service, account, data);
    }

    std::optional<std::string> find(const std::string& service, const std::string& account) override
    {
        std::lock_guard lock(mutex_);
        const QJsonValue value =
            load().value(QString::fromStdString(service)).toObject().value(QString::fromStdString(account));
        // An unknown service reads as an empty object and an unknown account as an undefined
        // value, so both end here. A stored empty secret is still a string and comes back as an
        // empty value, not as nullopt.
        if (!value.isString()) return std::nullopt;
        return QByteArray::fromBase64(value.toString().toLatin1()).toStdString();
    }

    int remove(const std::string& service, const std::string& account) override
    {
        std::lock_guard lock(mutex_);
        QJsonObject items = load();
        QJsonObject accounts = items.value(QString::fromStdString(service)).toObject();
        if (!accounts.contains(QString::fromStdString(account))) return Keychain::kItemNotFound;
        accounts.remove(QString::fromStdString(account));
        // accounts is a copy, so it must be put back for the removal to count. Removing the last
        // account leaves its service behind with an empty object.
        items.insert(QString::fromStdString(service), accounts);
        return save(items);
    }

private:
    QJsonObject load() const
    {
        const auto text = fnd::Files::read(path_, 1u << 20);
        // No readable file means no items, which lets the first add work before the file exists.
        if (!text) return {};
        return QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
    }

    int save(const QJsonObject& items) const
    {
        // The error is dropped here because a folder that could not be made shows up as a failed
        // write just below, reported as kIOError.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
        const QByteArray json = QJsonDocument(items).toJson(QJsonDocument::Compact);
        return fnd::Files::writeAtomically(path_, std::string_view(json.constData(), json.size()), nullptr, 0600)
                   ? Keychain::kSuccess
                   : Keychain::kIOError;
    }

    int put(QJsonObject& items, QJsonObject& accounts, const std::string& service, const std::string& account,
            const std::string& data) const
    {
        // Base64 lets secrets with zero bytes or invalid UTF-8 survive as JSON text: "abc" is
        // stored as "YWJj". The nested object is then inserted back into items, since QJsonObject
        // hands out values rather than references.
        accounts.insert(QString::fromStdString(account),
                        QString::fromLatin1(QByteArray::fromStdString(data).toBase64()));
        items.insert(QString::fromStdString(service), accounts);
        return save(items);
    }

    std::string path_;
    std::mutex mutex_;
};

// The desktop's secret store, with the file as the place of last resort.
class SecretServiceBackend : public Keychain::Backend {
public:
    SecretServiceBackend(std::unique_ptr<dev::SecretService> service, std::shared_ptr<Keychain::Backend> file)
        : service_(std::move(service)), file_(std::move(file))
    {}

    int add(const std::string& service, const std::string& account, const std::string& data) override
    {
        std::lock_guard lock(mutex_);
        // The check covers the service and the file, so an item that exists only in the file is
        // also a duplicate.
        if (findLocked(service, account)) return Keychain::kDuplicateItem;
        return storeLocked(service, account, data);
    }

    int update(const std::string& service, const std::string& account, const std::string& data) override
    {
        std::lock_guard lock(mutex_);
        if (!findLocked(service, account)) return Keychain::kItemNotFound;
        return storeLocked(service, account, data);
    }

    std::optional<std::string> find(const std::string& service, const std::string& account) override
    {
        std::lock_guard lock(mutex_);
        return findLocked(service, account);
    }

    int remove(const std::string& service, const std::string& account) override
    {
        std::lock_guard lock(mutex_);
        // Must be asked before anything is cleared, as afterwards both places would say the item
        // is missing.
        const bool existed = findLocked(service, account).has_value();
        const bool cleared = service_->clear(service, account);
        // The file's copy goes as well; findLocked would otherwise go on returning it after the
        // removal.
        file_->remove(service, account);
        if (!existed) return Keychain::kItemNotFound;
        return cleared ? Keychain::kSuccess : Keychain::kIOError;
    }

private:
    // The caller holds mutex_. It is not recursive, so add, update and remove must use this and
    // not find(). The service's answer wins over the file's.
    std::optional<std::string> findLocked(const std::string& service, const std::string& account)
    {
        if (auto data = service_->lookup(service, account)) return data;
        return file_->find(service, account);
    }

    int storeLocked(const std::string& service, const std::string& account, const std::string& data)
    {
        if (service_->store(service, account, data)) {
            // One copy only: an older one in the file would come back if the service lost its own.
            file_->remove(service, account);
            return Keychain::kSuccess;
        }
        // Whether the file already has the item is unknown here, so update is tried first and add
        // follows only on kItemNotFound. Another failure, such as kIOError, goes to the caller as
        // it is.
        int status = file_->update(service, account, data);
        if (status == Keychain::kItemNotFound) status = file_->add(service, account, data);
        return status;
    }

    std::unique_ptr<dev::SecretService> service_;
    std::shared_ptr<Keychain::Backend> file_;
    std::mutex mutex_;
};

// Guards gBackend and stays locked while backend() builds one, so that callers arriving together
// share a single instance.
std::mutex gBackendMutex;
std::shared_ptr<Keychain::Backend> gBackend;

}  // namespace

std::shared_ptr<Keychain::Backend> Keychain::makeFileBackend(const std::string& path)
{
    return std::make_shared<FileBackend>(path);
}

std::shared_ptr<Keychain::Backend> Keychain::makeSecretServiceBackend(const std::string& fallbackPath)
{
    auto service = dev::SecretService::connect();
    if (!service) return nullptr;
    return std::make_shared<SecretServiceBackend>(std::move(service), makeFileBackend(fallbackPath));
}

void Keychain::setBackend(std::shared_ptr<Backend> backend)
{
    std::lock_guard lock(gBackendMutex);
    // After a null, the next backend() call chooses again, trying the secret service first.
    // Callers still holding the old backend keep it alive through their shared_ptr.
    gBackend = std::move(backend);
}

std::shared_ptr<Keychain::Backend> Keychain::backend()
{
    std::lock_guard lock(gBackendMutex);
    if (!gBackend) {
        const std::string file = fnd::Paths::join(fnd::Paths::preferencesDirectory(), "keychain.json");
        // Both choices use the same path, so secrets saved while no service answered are still
        // found through the fallback once one does.
        gBackend = makeSecretServiceBackend(file);
        if (!gBackend) gBackend = makeFileBackend(file);
    }
    return gBackend;
}

}  // namespace kit
