// The class side of a cloud record class: its cloud class name and pin, the hooks through which
// the user profile loads, installs, persists and counts its records, the bulk operations over
// many records (one request first, one record at a time for the errors that concern single
// records), and the two-way synchronisation of the class with the server.
//
// Each record class has one class object, registered under its cloud class name; it is also the
// factory of the class's records, which the backend client uses for records it reads.
#pragma once

#include <Error.h>
#include <Object.h>
#include <Query.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class UserProfile;
class ZNPFObject;

class ZNPFObjectClass {
public:
    using Ptr = std::shared_ptr<ZNPFObject>;
    using List = std::vector<Ptr>;
    using ResultBlock = std::function<void(bool success, const fnd::Error* error)>;
    using RecordsBlock = std::function<void(const List& records, const fnd::Error* error)>;
    using CountBlock = std::function<void(long count, const fnd::Error* error)>;
    // Merged records, new and modified counts, the newest server update time seen, the error that
    // ended the synchronisation.
    using SyncBlock = std::function<void(const List& records, long newCount, long modifiedCount,
                                         std::optional<double> newest, const fnd::Error* error)>;
    using Factory = std::function<Ptr()>;

    ZNPFObjectClass(std::string className, Factory factory);
    virtual ~ZNPFObjectClass();

    // Registers the class object (and its record factory with the backend client).
    static void registerClass(std::shared_ptr<ZNPFObjectClass> recordClass);
    // The registered class object; an internal-inconsistency error (std::logic_error) for a class
    // that is not registered.
    static const ZNPFObjectClass& named(const std::string& className);
    static bool isRegistered(const std::string& className);

    const std::string& parseClassName() const { return className_; }
    const std::string& pinName() const { return className_; }
    Ptr makeRecord() const;

    // Hooks of the user profile.
    virtual std::string keyForUserProfile() const;
    virtual List& arrayForUserProfile(UserProfile& profile) const;
    virtual void installObjects_intoUserProfile(const List& records, UserProfile& profile) const;
    virtual void refreshLoadedObjectsForUserProfile(UserProfile& profile) const;
    virtual void removeObjectsFromUserProfile(UserProfile& profile) const;
    virtual void clearSkyObjectValidationsForUserProfile(UserProfile& profile) const;
    void loadForUserProfile_withBlock(UserProfile& profile, RecordsBlock block) const;
    void loadForUserProfile_fetchSeparately_withBlock(UserProfile& profile, bool fetchSeparately,
                                                      RecordsBlock block) const;
    void persistObjects_forUserProfile_includingAux_withBlock(const List& records, UserProfile& profile,
                                                              bool includingAux, ResultBlock block) const;
    void countZNPFInBackground(CountBlock block) const;
    virtual cloud::Query& addSearchKeysToQuery(cloud::Query& query) const;
    virtual cloud::Query& addIncludeKeysToQuery(cloud::Query& query) const;
    virtual bool hasUserField() const { return true; }

    // Bulk operations.
    void pinAndMarkAll_block(const List& records, ResultBlock block) const;
    void pinAndSaveAll_block(const List& records, ResultBlock block) const;
    void saveAllZNPFInBackground_block(const List& records, ResultBlock block) const;
    void saveIndexedZNPFInBackground_fromObjects_block(long index, const List& records, ResultBlock block) const;
    void deleteAllZNPFInBackground_block(const List& records, ResultBlock block) const;
    void deleteIndexedZNPFInBackground_fromObjects_block(long index, const List& records, ResultBlock block) const;
    void fetchAllZNPFInBackground_block(const List& records, RecordsBlock block) const;
    void fetchIndexedZNPFInBackground_fromObjects_toObjects_block(size_t index, const List& source,
                                                                  std::shared_ptr<List> result,
                                                                  RecordsBlock block) const;
    void fetchAllZNPFFromLocalDatastoreInBackground_block(const List& records, RecordsBlock block) const;
    void fetchIndexedZNPFFromLocalDatastoreInBackground_fromObjects_toObjects_block(size_t index, const List& source,
                                                                                    std::shared_ptr<List> result,
                                                                                    RecordsBlock block) const;

    // Two-way synchronisation of the class.
    void synchronizeObjects_since_pullFromServer_toAndFromServer(const List& local, std::optional<double> since,
                                                                 bool pull, SyncBlock block) const;
    void synchronizeObjectsFromServerAfter_ignoring_toObjects_withBlock(std::optional<double> since,
                                                                        std::map<std::string, double> known,
                                                                        const List& local, SyncBlock block) const;
    void synchronizeDeletionsToServer(ResultBlock block) const;

    // The diagnostic lines with this class as the default argument.
    void logSuccessOrFailure(bool success, const fnd::Error* error, const std::string& msg,
                             std::optional<std::string> msgArg = std::nullopt) const;
    void logFailure(bool success, const fnd::Error* error, const std::string& msg,
                    std::optional<std::string> msgArg = std::nullopt) const;
    void logError(const fnd::Error* error, const std::string& msg,
                  std::optional<std::string> msgArg = std::nullopt) const;

private:
    std::string className_;
    Factory factory_;
};

}  // namespace app
