#include "PagedQuery.h"

#include "CloudLog.h"
#include "ZNPFObject.h"

namespace app {

void PagedQuery::findPagedObjectsInBackgroundWithBlock(const std::shared_ptr<cloud::Query>& query,
                                                       cloud::Object::ObjectsBlock block, PageBlock pageBlock)
{
    auto list = std::make_shared<std::vector<cloud::Object::Ptr>>();
    if (query->isLocal()) {
        query->setLimit(-1);
        query->setSkip(0);
        query->findObjectsInBackground(
            [query, block, pageBlock](const std::vector<cloud::Object::Ptr>& found, const fnd::Error* error) {
                if (error)
                    ZNPFObject::logError_msg_msgArg(query->parseClassName(), error, "findObjectsInBackground of %@",
                                                    query->parseClassName());
                if (!error && pageBlock) pageBlock(found);
                if (block) block(found, error);
            });
        return;
    }
    query->setLimit(kPageLimit);
    query->setSkip(0);
    query->orderByAscending("objectId");
    // A record that cannot be read is left out and named; the others of its page are read.
    const std::string className = query->parseClassName();
    query->setUnreadableRecordBlock([className](const std::string& objectId, const std::string& reason) {
        CloudLog(FormatCloudText("FAILURE - %@ record %@ could not be read and was left out: %@",
                                 {className, objectId, reason}));
    });
    readPagesAfter(query, std::string(), list, std::move(block), std::move(pageBlock));
}

void PagedQuery::readPagesAfter(const std::shared_ptr<cloud::Query>& query, std::string lastId,
                                std::shared_ptr<std::vector<cloud::Object::Ptr>> list,
                                cloud::Object::ObjectsBlock block, PageBlock pageBlock)
{
    // A copy per page: the caller's conditions stay as they were, the page adds its start.
    auto page = std::make_shared<cloud::Query>(*query);
    if (!lastId.empty()) page->whereKeyGreaterThan("objectId", lastId);
    // The next page is asked for as soon as this one's reply is read (a full page with a last
    // identifier); this page's records are then made and handed over while the server works.
    auto more = std::make_shared<bool>(false);
    page->findObjectsInBackground(
        [query, page, list, block, pageBlock, more](const std::vector<cloud::Object::Ptr>& found,
                                                    const fnd::Error* error) {
            if (error)
                ZNPFObject::logError_msg_msgArg(query->parseClassName(), error, "findObjectsInBackground of %@",
                                                query->parseClassName());
            list->insert(list->end(), found.begin(), found.end());
            if (!error && pageBlock) pageBlock(found);
            if (!*more && block) block(*list, error);
        },
        [query, list, block, pageBlock, more](size_t results, const std::string& last) {
            if (results < static_cast<size_t>(kPageLimit) || last.empty()) return;
            *more = true;
            readPagesAfter(query, last, list, block, pageBlock);
        });
}

}  // namespace app
