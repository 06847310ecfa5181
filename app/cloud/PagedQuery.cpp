#include "PagedQuery.h"

#include "CloudLog.h"
#include "ZNPFObject.h"

namespace app {

void PagedQuery::findPagedObjectsInBackgroundWithBlock(const std::shared_ptr<cloud::Query>& query,
                                                       cloud::Object::ObjectsBlock block)
{
    query->setLimit(kPageLimit);
    mergeObjectsInBackgroundAtIndex_toArray_withBlock(query, 0, std::make_shared<std::vector<cloud::Object::Ptr>>(),
                                                      std::move(block));
}

void PagedQuery::mergeObjectsInBackgroundAtIndex_toArray_withBlock(
    const std::shared_ptr<cloud::Query>& query, int skip, std::shared_ptr<std::vector<cloud::Object::Ptr>> list,
    cloud::Object::ObjectsBlock block)
{
    query->setSkip(skip);
    query->findObjectsInBackground([query, skip, list, block](const std::vector<cloud::Object::Ptr>& page,
                                                              const fnd::Error* error) {
        if (error)
            ZNPFObject::logError_msg_msgArg(query->parseClassName(), error, "findObjectsInBackground of %@",
                                            query->parseClassName());
        list->insert(list->end(), page.begin(), page.end());
        const int limit = query->limit();
        const size_t bound = static_cast<size_t>(kMaxPages) * static_cast<size_t>(std::max(limit, 0));
        if (!error && limit > 0 && page.size() >= static_cast<size_t>(limit) && list->size() <= bound) {
            if (list->size() == bound)
                CloudLog(FormatCloudText("Warning: %@ may have exceeded our limit of %d objects",
                                         {query->parseClassName(), std::to_string(bound)}));
            mergeObjectsInBackgroundAtIndex_toArray_withBlock(query, skip + static_cast<int>(page.size()), list, block);
            return;
        }
        if (block) block(*list, error);
    });
}

}  // namespace app
